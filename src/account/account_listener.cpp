#include "account_listener.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <thread>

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
constexpr auto idle_poll = std::chrono::milliseconds(100);
constexpr auto accept_retry = std::chrono::milliseconds(200);

std::string os_error_text(int err) {
  return std::string(std::strerror(err)) + " (os error " + std::to_string(err) + ")";
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Sleeps the whole duration; std::this_thread::sleep_for resumes after signals.
void pause_for(std::chrono::milliseconds d) { std::this_thread::sleep_for(d); }

// Writes all of `bytes`, never raising SIGPIPE; failures are ignored.
void send_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

// Receives the request head: until CR LF CR LF arrived, the buffer is full,
// the peer closed, a receive failed, or the connection's time ran out. The
// time limit covers the whole connection, so a peer that trickles bytes
// cannot hold the listener longer than one that sends nothing.
std::string receive_head(int fd, std::chrono::milliseconds limit) {
  std::string buffer(request_buffer_size, '\0');
  std::size_t filled = 0;
  const auto deadline = Clock::now() + limit;
  while (filled < buffer.size()) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) break;
    pollfd p{fd, POLLIN, 0};
    const int ready = ::poll(&p, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    const ssize_t n = ::recv(fd, buffer.data() + filled, buffer.size() - filled, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    filled += static_cast<std::size_t>(n);
    if (std::string_view(buffer.data(), filled).find("\r\n\r\n") != std::string_view::npos) break;
  }
  buffer.resize(filled);
  return buffer;
}

struct Listener {
  int fd;
  std::uint16_t port;
  CallbackEmitter emit;
  ListenerLimits limits;

  // Serves one accepted connection; answers whether it carried the callback.
  bool serve(int conn) {
    const int flags = ::fcntl(conn, F_GETFL);
    if (flags >= 0) ::fcntl(conn, F_SETFL, flags & ~O_NONBLOCK);
    const std::string head = receive_head(conn, limits.connection);
    nlohmann::json payload = callback_payload(head, port);
    if (payload.is_null()) {
      send_all(conn, not_found_answer);
      ::close(conn);
      return false;
    }
    send_all(conn, ok_answer());
    try {
      emit(payload);
    } catch (...) {
      // An emit failure is ignored: the listener ends as if it had succeeded.
    }
    ::close(conn);
    return true;
  }

  void run() {
    const auto deadline = Clock::now() + limits.lifetime;
    for (;;) {
      if (Clock::now() >= deadline) {
        try {
          emit(nlohmann::json{{"port", port}, {"error", "timeout"}});
        } catch (...) {
        }
        break;
      }
      sockaddr_storage peer{};
      socklen_t len = sizeof peer;
      const int conn = ::accept4(fd, reinterpret_cast<sockaddr*>(&peer), &len, SOCK_CLOEXEC);
      if (conn < 0) {
        if (errno == EINTR) continue;
        pause_for(errno == EAGAIN || errno == EWOULDBLOCK ? idle_poll : accept_retry);
        continue;
      }
      if (peer.ss_family != AF_INET && peer.ss_family != AF_INET6) {
        ::close(conn);
        pause_for(accept_retry);
        continue;
      }
      if (serve(conn)) break;
    }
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

Result<std::uint16_t> start_account_listener(CallbackEmitter emit, ListenerLimits limits) {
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
    std::thread([listener = Listener{fd, port, std::move(emit), limits}]() mutable { listener.run(); }).detach();
  } catch (const std::system_error& e) {
    return fail(e.code().value());
  }
  return R::success(port);
}

}  // namespace tq::account
