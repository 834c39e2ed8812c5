#include "account_listener.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <thread>
#include <vector>

#include "file_io.h"
#include "unicode_text.h"

namespace tq::account {

using Clock = std::chrono::steady_clock;

const std::string_view callback_page =
    "<!doctype html><html><head><meta charset=\"utf-8\"><title>Haldenor</title></head>"
    "<body style=\"font-family:-apple-system,Segoe UI,Helvetica,Arial,sans-serif;background:#f4f6f8;"
    "color:#1c2430;margin:0;padding:64px 24px\">"
    "<div style=\"max-width:520px;margin:0 auto;background:#fff;border-radius:22px;padding:32px\">"
    "<p style=\"font-size:12px;font-weight:700;letter-spacing:.12em;text-transform:uppercase;"
    "color:#0f7b6c;margin:0 0 8px\">Haldenor</p>"
    "<h1 style=\"margin:0 0 12px;color:#0b1f3a\">You can go back to the app.</h1>"
    "<p style=\"color:#5c6b7e;line-height:1.6\">This window can be closed.</p></div></body></html>";

const std::string_view not_found_answer = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";

std::string ok_answer() {
  std::string answer =
      "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nCache-Control: no-store\r\n"
      "Connection: close\r\nContent-Length: ";
  answer += std::to_string(callback_page.size());
  answer += "\r\n\r\n";
  answer += callback_page;
  return answer;
}

namespace {

constexpr std::size_t request_buffer_size = 8192;
constexpr std::size_t value_limit = 512;  // scalar values kept of a parameter value
constexpr auto accept_retry = std::chrono::milliseconds(200);
constexpr int accepts_per_pass = 16;  // then open connections are read before more are taken

std::string os_error_text(int err) {
  return std::string(std::strerror(err)) + " (os error " + std::to_string(err) + ")";
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Writes what the socket takes of `bytes` now, never raising SIGPIPE and never
// waiting: an answer of a few hundred bytes fits a fresh socket's send buffer,
// and a peer that does not read must not hold the listener. Failures are ignored.
void send_now(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

// Milliseconds from now until `t`, rounded up so that a poll does not wake just before it.
int millis_until(Clock::time_point t, Clock::time_point now) {
  if (t <= now) return 0;
  const auto ms = std::chrono::ceil<std::chrono::milliseconds>(t - now).count();
  return static_cast<int>(std::min<long long>(ms, 60'000));
}

// One accepted connection while its request head arrives. The deadline covers
// the whole connection, so a peer that trickles bytes is held no longer than
// one that sends nothing.
struct Connection {
  int fd;
  Clock::time_point deadline;
  std::string head;
  bool complete = false;  // the head ended, the buffer is full, the peer closed or a receive failed

  // Takes what has arrived without waiting.
  void receive() {
    char chunk[request_buffer_size];
    while (!complete) {
      const ssize_t n = ::recv(fd, chunk, request_buffer_size - head.size(), MSG_DONTWAIT);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
      if (n <= 0) {
        complete = true;
        return;
      }
      head.append(chunk, static_cast<std::size_t>(n));
      complete = head.size() >= request_buffer_size || head.find("\r\n\r\n") != std::string::npos;
    }
  }
};

struct Listener {
  int fd;
  std::uint16_t port;
  std::optional<std::string> expected_state;
  CallbackEmitter emit;
  ListenerLimits limits;
  std::deque<Connection> open;  // oldest first
  Clock::time_point accept_paused_until{};

  void emit_quietly(const nlohmann::json& payload) {
    try {
      emit(payload);
    } catch (...) {
      // An emit failure is ignored: the listener ends as if it had succeeded.
    }
  }

  // Whether an accepted callback is the one this listener waits for.
  bool awaited(const nlohmann::json& payload) const {
    if (!expected_state) return true;
    const auto state = payload.find("state");
    return state != payload.end() && *state == *expected_state;
  }

  // Answers a connection on what arrived and closes it; answers whether it
  // carried the awaited callback, which has then been emitted.
  bool serve(Connection& conn) {
    nlohmann::json payload = callback_payload(conn.head, port);
    if (payload.is_null()) {
      send_now(conn.fd, not_found_answer);
      ::close(conn.fd);
      return false;
    }
    send_now(conn.fd, ok_answer());
    ::close(conn.fd);
    if (!awaited(payload)) return false;
    emit_quietly(payload);
    return true;
  }

  // Takes the connections waiting in the backlog, dropping the oldest open
  // ones when there are too many.
  void accept_waiting(Clock::time_point now) {
    for (int i = 0; i < accepts_per_pass; ++i) {
      sockaddr_storage peer{};
      socklen_t len = sizeof peer;
      const int conn = ::accept4(fd, reinterpret_cast<sockaddr*>(&peer), &len, SOCK_CLOEXEC | SOCK_NONBLOCK);
      if (conn < 0) {
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) accept_paused_until = now + accept_retry;
        return;
      }
      if (peer.ss_family != AF_INET && peer.ss_family != AF_INET6) {
        ::close(conn);
        accept_paused_until = now + accept_retry;
        return;
      }
      while (!open.empty() && open.size() >= std::max<std::size_t>(limits.open_connections, 1)) {
        ::close(open.front().fd);
        open.pop_front();
      }
      open.push_back(Connection{conn, now + limits.connection, {}});
    }
  }

  // One wait for anything to do: a connection to take, bytes to read, or a
  // deadline (the listener's own or a connection's) to reach. Reads what has
  // arrived; answers whether connections wait to be taken.
  bool wait_for_work(Clock::time_point end) {
    const auto now = Clock::now();
    std::vector<pollfd> fds;
    fds.reserve(open.size() + 1);
    auto wake = end;
    for (const auto& c : open) {
      fds.push_back({c.fd, POLLIN, 0});
      wake = std::min(wake, c.deadline);
    }
    const bool accepting = now >= accept_paused_until;
    if (accepting) fds.push_back({fd, POLLIN, 0});
    else wake = std::min(wake, accept_paused_until);
    if (::poll(fds.data(), fds.size(), millis_until(wake, now)) < 0) return false;  // interrupted: look again
    for (std::size_t i = 0; i < open.size(); ++i) {
      if (fds[i].revents != 0) open[i].receive();
    }
    return accepting && fds.back().revents != 0;
  }

  // Serves every connection whose head is complete or whose time is up;
  // answers whether the awaited callback was among them.
  bool serve_ready() {
    const auto now = Clock::now();
    for (auto it = open.begin(); it != open.end();) {
      if (!it->complete && now < it->deadline) {
        ++it;
        continue;
      }
      Connection conn = std::move(*it);
      it = open.erase(it);
      if (serve(conn)) return true;
    }
    return false;
  }

  void run() {
    const auto end = Clock::now() + limits.lifetime;
    for (;;) {
      if (Clock::now() >= end) {
        emit_quietly(nlohmann::json{{"port", port}, {"error", "timeout"}, {"timedOut", true}});
        break;
      }
      const bool incoming = wait_for_work(end);
      // Complete requests are served before new connections can push them out.
      if (serve_ready()) break;
      if (incoming) accept_waiting(Clock::now());
    }
    for (const auto& c : open) ::close(c.fd);
    ::close(fd);
  }
};

}  // namespace

std::string decode_query_component(std::string_view text) {
  std::string bytes;
  bytes.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '+') {
      bytes += ' ';
    } else if (c == '%' && i + 2 < text.size() && hex_digit(text[i + 1]) >= 0 && hex_digit(text[i + 2]) >= 0) {
      bytes += static_cast<char>(hex_digit(text[i + 1]) * 16 + hex_digit(text[i + 2]));
      i += 2;
    } else {
      bytes += c;
    }
  }
  return files::detail::utf8_lossy(bytes);
}

nlohmann::json callback_payload(std::string_view request_head, std::uint16_t port) {
  const std::string text = files::detail::utf8_lossy(std::string(request_head));
  std::string_view line = text;
  if (const auto lf = line.find('\n'); lf != std::string_view::npos) {
    line = line.substr(0, lf);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  }
  const auto words = split_unicode_space(line);
  if (words.size() < 2 || words[0] != "GET") return nullptr;
  std::string_view target = words[1], query;
  if (const auto q = target.find('?'); q != std::string_view::npos) {
    query = target.substr(q + 1);
    target = target.substr(0, q);
  }
  if (target != "/callback") return nullptr;

  nlohmann::json payload = nlohmann::json::object();
  payload["port"] = port;
  while (!query.empty()) {
    const auto amp = query.find('&');
    const std::string_view piece = query.substr(0, amp);
    query = amp == std::string_view::npos ? std::string_view{} : query.substr(amp + 1);
    if (piece.empty()) continue;
    const auto eq = piece.find('=');
    const std::string name = decode_query_component(piece.substr(0, eq));
    if (name != "code" && name != "state" && name != "error") continue;
    const std::string_view raw = eq == std::string_view::npos ? std::string_view{} : piece.substr(eq + 1);
    payload[name] = first_scalars(decode_query_component(raw), value_limit);
  }
  return payload;
}

Result<std::uint16_t> start_account_listener(CallbackEmitter emit, std::optional<std::string> expected_state,
                                             ListenerLimits limits) {
  using R = Result<std::uint16_t>;
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return R::failure(os_error_text(errno));
  const auto fail = [fd](int err) {
    ::close(fd);
    return R::failure(os_error_text(err));
  };
  const int on = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return fail(errno);
  if (::listen(fd, 128) != 0) return fail(errno);
  socklen_t len = sizeof addr;
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) return fail(errno);
  const std::uint16_t port = ntohs(addr.sin_port);
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) return fail(errno);
  try {
    std::thread([listener = Listener{fd, port, std::move(expected_state), std::move(emit), limits, {}, {}}]() mutable {
      listener.run();
    }).detach();
  } catch (const std::system_error& e) {
    return fail(e.code().value());
  }
  return R::success(port);
}

}  // namespace tq::account
