// The sign-in redirect listener driven with raw sockets on 127.0.0.1.
#include "account_listener.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

using namespace std::chrono_literals;
using nlohmann::json;
using tq::account::callback_payload;
using tq::account::decode_query_component;

namespace {

// Collects the events of one listener.
struct Events {
  // `m` guards `got`, and `cv` wakes a waiter each time a payload is appended.
  std::mutex m;
  std::condition_variable cv;
  std::vector<json> got;

  // The lambda captures `this`, so the `Events` object must outlive the listener that calls it.
  // The lock lets that caller append while a case waits.
  tq::account::CallbackEmitter emitter() {
    return [this](const json& payload) {
      std::lock_guard lock(m);
      got.push_back(payload);
      cv.notify_all();
    };
  }
  // Returns the first payload ever received, not the next one, so repeated calls give the same
  // value. Answers nullopt when nothing arrives within `limit`.
  std::optional<json> wait(std::chrono::milliseconds limit) {
    std::unique_lock lock(m);
    if (!cv.wait_for(lock, limit, [&] { return !got.empty(); })) return std::nullopt;
    return got.front();
  }
  std::size_t count() {
    std::lock_guard lock(m);
    return got.size();
  }
};

// Answers -1 when the connection is refused. The cases use this to prove that a listener's port
// has closed.
int connect_to(std::uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(port);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// A guard against a listener that never answers: receives give up after this.
constexpr auto hang_guard = 20s;

// After 20 s a blocked `recv` fails, which ends the reading loops instead of hanging the run.
void guard_receives(int fd) {
  timeval tv{std::chrono::duration_cast<std::chrono::seconds>(hang_guard).count(), 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
}

std::string read_all(int fd) {
  guard_receives(fd);
  std::string out;
  char buf[4096];
  // Stops at the peer's orderly close (0) or at any error or receive timeout, and keeps whatever
  // had arrived.
  for (ssize_t n; (n = ::recv(fd, buf, sizeof buf, 0)) > 0;) out.append(buf, static_cast<std::size_t>(n));
  return out;
}

// Sends `request` to the listener and answers what it wrote back.
std::string round_trip(std::uint16_t port, const std::string& request) {
  const int fd = connect_to(port);
  // `EXPECT` is used here because `ASSERT` cannot return a value. On failure the case goes on with
  // fd -1.
  EXPECT_GE(fd, 0);
  ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
  std::string answer = read_all(fd);
  ::close(fd);
  return answer;
}

// Whether the listener closed this connection rather than leaving it open. A
// close with unread bytes still queued (a trickling client's) arrives as a reset.
bool closed_by_listener(int fd) {
  guard_receives(fd);
  char buf[256];
  // Discards incoming data until `recv` returns 0. A receive timeout fails with an error other
  // than a reset, so a connection left open answers false.
  for (ssize_t n; (n = ::recv(fd, buf, sizeof buf, 0)) != 0;) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno == ECONNRESET;
  }
  return true;
}

// By default the listener waits for no particular state and uses default limits. Answers the port
// the listener bound.
std::uint16_t start(Events& events, tq::account::ListenerLimits limits = {},
                    std::optional<std::string> state = std::nullopt) {
  auto r = tq::account::start_account_listener(events.emitter(), std::move(state), limits);
  EXPECT_TRUE(r.ok()) << r.error();
  return r.value();
}

const std::string not_found = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";

}  // namespace

TEST(AccountListener, AnswersTheExactBytesOfTheCallbackPage) {
  const std::string page(tq::account::callback_page);
  // The page is 600 bytes with no newline, which is the Content-Length expected in `ok_answer`.
  EXPECT_EQ(page.size(), 600u);
  EXPECT_EQ(page.find('\n'), std::string::npos);
  EXPECT_EQ(tq::account::ok_answer(),
            "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nCache-Control: no-store\r\n"
            "Connection: close\r\nContent-Length: 600\r\n\r\n" + page);
  EXPECT_EQ(std::string(tq::account::not_found_answer), not_found);
  EXPECT_TRUE(page.starts_with("<!doctype html><html><head><meta charset=\"utf-8\"><title>Haldenor</title></head>"));
  EXPECT_NE(page.find("<h1 style=\"margin:0 0 12px;color:#0b1f3a\">You can go back to the app.</h1>"), std::string::npos);
}

TEST(AccountListener, CallbackDeliversCodeAndStateOnceThenCloses) {
  Events events;
  const std::uint16_t port = start(events);
  const std::string answer = round_trip(port, "GET /callback?code=abc&state=xyz HTTP/1.1\r\nHost: x\r\n\r\n");
  EXPECT_EQ(answer, tq::account::ok_answer());
  auto payload = events.wait(2s);
  ASSERT_TRUE(payload);
  EXPECT_EQ(*payload, (json{{"code", "abc"}, {"port", port}, {"state", "xyz"}}));
  // The dump pins the serialized key order "code", "port", "state", not just the contents.
  EXPECT_EQ(payload->dump(), "{\"code\":\"abc\",\"port\":" + std::to_string(port) + ",\"state\":\"xyz\"}");
  // The listener is gone: its port refuses connections.
  for (int i = 0; i < 50 && connect_to(port) >= 0; ++i) std::this_thread::sleep_for(20ms);
  EXPECT_LT(connect_to(port), 0);
  EXPECT_EQ(events.count(), 1u);
}

TEST(AccountListener, RejectedRequestsGet404AndTheListenerServesALaterOne) {
  Events events;
  const std::uint16_t port = start(events);
  // Cases covered: wrong method, wrong path, lowercase method, trailing slash, capitalised path,
  // no target, and an empty line. Each is answered 404 and none ends the listener.
  for (const char* line : {"POST /callback?code=1 HTTP/1.1", "GET /other HTTP/1.1", "get /callback HTTP/1.1",
                           "GET /callback/ HTTP/1.1", "GET /Callback HTTP/1.1", "GET", ""}) {
    EXPECT_EQ(round_trip(port, std::string(line) + "\r\n\r\n"), not_found) << line;
  }
  EXPECT_EQ(events.count(), 0u);
  EXPECT_EQ(round_trip(port, "GET /callback HTTP/1.1\r\n\r\n"), tq::account::ok_answer());
  auto payload = events.wait(2s);
  ASSERT_TRUE(payload);
  // A callback with no query still counts, and its payload carries only the port.
  EXPECT_EQ(*payload, (json{{"port", port}}));
}

TEST(AccountListener, SilentAndTricklingPeersAreCutOffByTheConnectionLimit) {
  Events events;
  // Going by how these cases use the limits, the first value is the listener's overall wait, the
  // second is each connection's time, and an optional third is how many connections may be open at
  // once.
  const std::uint16_t port = start(events, {600s, 300ms});
  // Sends nothing: served 404 once the connection's time is up.
  const int silent = connect_to(port);
  const auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(read_all(silent), not_found);
  ::close(silent);
  // With 300 ms per connection, the silent peer gets its 404 well inside 3 s.
  EXPECT_LT(std::chrono::steady_clock::now() - t0, 3s);
  // Trickles a byte at a time without ever ending the head: judged on what
  // arrived within the connection's whole time, not per receive.
  const int slow = connect_to(port);
  // 23 bytes at 100 ms each take about 2.3 s, longer than the connection's 300 ms.
  std::thread trickle([slow] {
    const std::string part = "GET /callback?code=slow";
    for (char c : part) {
      if (::send(slow, &c, 1, MSG_NOSIGNAL) <= 0) return;
      std::this_thread::sleep_for(100ms);
    }
  });
  const auto t1 = std::chrono::steady_clock::now();
  const std::string answer = read_all(slow);
  EXPECT_LT(std::chrono::steady_clock::now() - t1, 2s);
  trickle.join();
  ::close(slow);
  // The bytes that arrived may already form an acceptable request line, since no CR or LF is
  // required, so either answer is allowed.
  EXPECT_TRUE(answer == not_found || answer == tq::account::ok_answer());
  // A peer that hangs up before the answer does not end the process.
  const int gone = connect_to(port);
  ::send(gone, "GET /nothing HTTP/1.1\r\n\r\n", 25, MSG_NOSIGNAL);
  ::close(gone);
  std::this_thread::sleep_for(100ms);
  // If the trickle was accepted as the callback, the listener has already ended. Liveness is
  // checked only when no event has come.
  if (events.count() == 0) {
    EXPECT_EQ(round_trip(port, "GET /callback?state=s HTTP/1.1\r\n\r\n"), tq::account::ok_answer());
    ASSERT_TRUE(events.wait(2s));
  }
}

TEST(AccountListener, EndsWithATimeoutEventWhenNothingArrives) {
  Events events;
  // Nothing connects, so the 400 ms overall wait expires, and the closing event carries
  // `timedOut`.
  const std::uint16_t port = start(events, {400ms, 5s});
  auto payload = events.wait(3s);
  ASSERT_TRUE(payload);
  EXPECT_EQ(payload->dump(), "{\"error\":\"timeout\",\"port\":" + std::to_string(port) + ",\"timedOut\":true}");
  std::this_thread::sleep_for(100ms);
  EXPECT_LT(connect_to(port), 0);
}

namespace {

// 22 characters. The prefix case below keeps the first 21 of them.
const std::string sign_in_state = "q7Yx0_kM2pLw-3vTnB8sRg";

// Local clients that talk to the listener before the browser's redirect does.
// Whatever they leave open stays open until the end of the case.
struct Intruders {
  // `held` sockets are closed only by the destructor. `stop` ends the trickling threads.
  std::vector<int> held;
  std::vector<std::thread> threads;
  std::atomic<bool> stop{false};

  void idle(std::uint16_t port, int count) {
    for (int i = 0; i < count; ++i) {
      const int fd = connect_to(port);
      // `ASSERT` in a void helper returns only from `idle`, so the case itself goes on.
      ASSERT_GE(fd, 0);
      held.push_back(fd);
    }
  }
  // Sends the start of a callback, then one more byte every 50 ms, never ending the head.
  void trickle(std::uint16_t port) {
    const int fd = connect_to(port);
    ASSERT_GE(fd, 0);
    held.push_back(fd);
    // Each send waits 50 ms. The destructor sets `stop` and joins before closing, so the thread
    // never sends on a closed descriptor.
    threads.emplace_back([this, fd] {
      const std::string start = "GET /callback?code=slow&state=";
      if (::send(fd, start.data(), start.size(), MSG_NOSIGNAL) <= 0) return;
      while (!stop && ::send(fd, "x", 1, MSG_NOSIGNAL) > 0) std::this_thread::sleep_for(50ms);
    });
  }
  // A callback that this sign-in did not send: answered like the browser's.
  void forge(std::uint16_t port, const std::string& target) {
    // A forged callback gets the same 200 answer as the real one. The listener must keep running
    // for the genuine redirect.
    EXPECT_EQ(round_trip(port, "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"), tq::account::ok_answer())
        << target;
  }
  ~Intruders() {
    stop = true;
    for (auto& t : threads) t.join();
    for (int fd : held) ::close(fd);
  }
};

struct IntruderCase {
  const char* name;
  tq::account::ListenerLimits limits;
  std::function<void(Intruders&, std::uint16_t port)> act;
};

// Lets gtest print a parameter by its name in failure messages.
void PrintTo(const IntruderCase& c, std::ostream* os) { *os << c.name; }

// Each connection may take far longer than a case runs, so a listener that
// served connections one after another would hold the redirect past the guard.
constexpr tq::account::ListenerLimits patient{600s, 120s};

}  // namespace

class Intruded : public ::testing::TestWithParam<IntruderCase> {};

TEST_P(Intruded, TheBrowsersRedirectStillSignsIn) {
  const auto& c = GetParam();
  Events events;
  const std::uint16_t port = start(events, c.limits, sign_in_state);
  Intruders intruders;
  c.act(intruders, port);

  const std::string answer =
      round_trip(port, "GET /callback?code=genuine&state=" + sign_in_state + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
  EXPECT_EQ(answer, tq::account::ok_answer());
  // The genuine request must produce an event even while the intruders hold connections.
  const auto payload = events.wait(hang_guard);
  ASSERT_TRUE(payload);
  EXPECT_EQ(*payload, (json{{"code", "genuine"}, {"port", port}, {"state", sign_in_state}}));
  // Exactly one event: no intruder's request was reported.
  EXPECT_EQ(events.count(), 1u);
  // The listener has ended: what the intruders held open is closed, and the port with it.
  for (int fd : intruders.held) {
    // Stops at the first connection still open, so the case reports a single failure.
    if (!closed_by_listener(fd)) {
      ADD_FAILURE() << "a connection was left open";
      break;
    }
  }
  for (int i = 0; i < 50 && connect_to(port) >= 0; ++i) std::this_thread::sleep_for(20ms);
  EXPECT_LT(connect_to(port), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Intruded,
    ::testing::Values(
        IntruderCase{"ten idle connections", patient, [](Intruders& in, std::uint16_t port) { in.idle(port, 10); }},
        IntruderCase{"more idle connections than may be open",
                     {600s, 120s, 4},
                     [](Intruders& in, std::uint16_t port) { in.idle(port, 12); }},
        IntruderCase{"a client trickling its request", patient,
                     [](Intruders& in, std::uint16_t port) { in.trickle(port); }},
        IntruderCase{"idle and trickling clients together", patient,
                     [](Intruders& in, std::uint16_t port) {
                       in.idle(port, 5);
                       in.trickle(port);
                       in.trickle(port);
                     }},
        IntruderCase{"a callback with another state", patient,
                     [](Intruders& in, std::uint16_t port) { in.forge(port, "/callback?code=forged&state=forged"); }},
        IntruderCase{"a callback without a state", patient,
                     [](Intruders& in, std::uint16_t port) {
                       in.forge(port, "/callback?code=forged");
                       in.forge(port, "/callback");
                     }},
        IntruderCase{"an error without a state", patient,
                     [](Intruders& in, std::uint16_t port) {
                       in.forge(port, "/callback?error=timeout");
                       in.forge(port, "/callback?error=access_denied");
                     }},
        IntruderCase{"a state that only begins like this sign-in's", patient,
                     [](Intruders& in, std::uint16_t port) {
                       // The state must match whole: a 21-character prefix and the full state plus
                       // "x" are both forged.
                       in.forge(port, "/callback?code=forged&state=" + sign_in_state.substr(0, 21));
                       in.forge(port, "/callback?code=forged&state=" + sign_in_state + "x");
                     }}),
    [](const ::testing::TestParamInfo<IntruderCase>& info) {
      std::string name;
      // Non-alphanumeric characters become '_', e.g. "ten idle connections" turns into
      // "ten_idle_connections", a valid gtest name.
      for (const char* p = info.param.name; *p; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
      return name;
    });

TEST(AccountListener, IdleConnectionsPastTheLimitCloseTheOldestFirst) {
  // Every connection may wait far longer than the case runs: only the limit closes one.
  Events events;
  const std::uint16_t port = start(events, {600s, 120s, 4}, sign_in_state);
  Intruders intruders;
  intruders.idle(port, 7);
  // 7 connections against a limit of 4 means the oldest 3 must have been closed.
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(closed_by_listener(intruders.held[i])) << "connection " << i << " is open";
  // The newest four are still open: nothing has arrived on them.
  std::vector<pollfd> newest;
  for (int i = 3; i < 7; ++i) newest.push_back({intruders.held[i], POLLIN, 0});
  // A zero timeout means the poll only checks that none of the newest four has data or a hang-up
  // waiting.
  EXPECT_EQ(::poll(newest.data(), newest.size(), 0), 0);
  EXPECT_EQ(events.count(), 0u);
}

TEST(AccountListener, ItsOwnTimeoutIsToldApartFromARequestsError) {
  // A request's error=timeout arrives as the text alone.
  Events open_events;
  const std::uint16_t open_port = start(open_events);
  // With no expected state, a request's `error=timeout` is passed on as text, without `timedOut`.
  EXPECT_EQ(round_trip(open_port, "GET /callback?error=timeout HTTP/1.1\r\n\r\n"), tq::account::ok_answer());
  auto forged = open_events.wait(hang_guard);
  ASSERT_TRUE(forged);
  EXPECT_EQ(*forged, (json{{"error", "timeout"}, {"port", open_port}}));
  // Waiting for a state, the listener ignores it and its own time-out comes with the flag.
  Events events;
  const std::uint16_t port = start(events, {1500ms, 5s}, sign_in_state);
  // This request lacks the expected state, so it is answered 200 but ignored. Only the listener's
  // own expiry at 1500 ms produces the event, with the flag.
  EXPECT_EQ(round_trip(port, "GET /callback?error=timeout&timedOut=true HTTP/1.1\r\n\r\n"), tq::account::ok_answer());
  auto own = events.wait(hang_guard);
  ASSERT_TRUE(own);
  EXPECT_EQ(*own, (json{{"error", "timeout"}, {"port", port}, {"timedOut", true}}));
  EXPECT_EQ(events.count(), 1u);
}

TEST(AccountListener, TwoListenersHaveTheirOwnPortsAndEvents) {
  Events a, b;
  // `pb` waits only 1 s overall, so its timeout event arrives within the 3 s wait.
  const std::uint16_t pa = start(a), pb = start(b, {1s, 5s});
  EXPECT_NE(pa, pb);
  round_trip(pa, "GET /callback?code=one HTTP/1.1\r\n\r\n");
  auto got = a.wait(2s);
  ASSERT_TRUE(got);
  EXPECT_EQ((*got)["port"].get<int>(), pa);
  auto timeout = b.wait(3s);
  ASSERT_TRUE(timeout);
  EXPECT_EQ((*timeout)["error"], "timeout");
}

TEST(AccountListener, QueryParameters) {
  struct Case {
    const char* target;
    json expected;  // without the port
  };
  const std::string long_value(600, 'a');
  // Cases covered: the last duplicate wins; `%2B` gives '+' and '+' gives a space; malformed
  // escapes stay literal; keys are decoded too and are case-sensitive; invalid UTF-8 becomes
  // U+FFFD; a key without '=' gives ""; unknown keys are dropped; only the first '=' splits.
  const Case cases[] = {
      {"/callback?error=access_denied", {{"error", "access_denied"}}},
      {"/callback?error=x&error=y", {{"error", "y"}}},
      {"/callback?error=a%2Bb+c", {{"error", "a+b c"}}},
      {"/callback?error=100%", {{"error", "100%"}}},
      {"/callback?error=%zz", {{"error", "%zz"}}},
      {"/callback?error=%4", {{"error", "%4"}}},
      {"/callback?%65rror=x", {{"error", "x"}}},
      {"/callback?Error=x", json::object()},
      {"/callback?code=%C3%A9", {{"code", "\xC3\xA9"}}},
      {"/callback?code=%FF", {{"code", "\xEF\xBF\xBD"}}},
      {"/callback?code&state=", {{"code", ""}, {"state", ""}}},
      {"/callback?&&code=1&&other=2", {{"code", "1"}}},
      {"/callback?state=a=b", {{"state", "a=b"}}},
      {"/callback", json::object()},
  };
  for (const auto& c : cases) {
    json expected = c.expected;
    expected["port"] = 7;
    EXPECT_EQ(callback_payload(std::string("GET ") + c.target + " HTTP/1.1\r\n\r\n", 7), expected) << c.target;
  }
  const json cut = callback_payload("GET /callback?code=" + long_value + " HTTP/1.1\r\n", 7);
  // A 600-character value is cut to 512.
  EXPECT_EQ(cut["code"], std::string(512, 'a'));
  // Cut by characters, not bytes.
  std::string accents;
  // 600 two-byte characters are cut to 512 characters, which is 1024 bytes.
  for (int i = 0; i < 600; ++i) accents += "%C3%A9";
  const json cut2 = callback_payload("GET /callback?code=" + accents + " HTTP/1.1\r\n", 7);
  EXPECT_EQ(cut2["code"].get<std::string>().size(), 1024u);
}

TEST(AccountListener, RequestLineReading) {
  // Runs of white space (also Unicode white space), no CR, no LF at all, a head
  // with only the first line considered.
  EXPECT_FALSE(callback_payload("  GET \t /callback?code=1   HTTP/1.1\r\n", 1).is_null());
  EXPECT_FALSE(callback_payload("GET\xC2\xA0/callback?code=1", 1).is_null());
  EXPECT_EQ(callback_payload("GET /callback?code=1\n", 1)["code"], "1");
  // A head that begins with an empty line yields nothing, as does a target holding invalid UTF-8.
  EXPECT_TRUE(callback_payload("\r\nGET /callback HTTP/1.1\r\n", 1).is_null());
  EXPECT_TRUE(callback_payload("GET /callback\xFF HTTP/1.1\r\n", 1).is_null());
}

TEST(AccountListener, DecodeQueryComponent) {
  EXPECT_EQ(decode_query_component("a+b%20c"), "a b c");
  EXPECT_EQ(decode_query_component("%"), "%");
  // The first '%' has no two hex digits after it, so it stays, and "%41" then decodes to 'A'.
  EXPECT_EQ(decode_query_component("%%41"), "%A");
  EXPECT_EQ(decode_query_component("%e2%82%ac"), "\xE2\x82\xAC");
  // A truncated multi-byte sequence decodes to the U+FFFD replacement character.
  EXPECT_EQ(decode_query_component("%E2%82"), "\xEF\xBF\xBD");
}
