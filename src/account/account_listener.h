// The sign-in redirect listener: a one-shot HTTP listener on 127.0.0.1 that
// waits for the browser's "/callback" request, answers it with a short page
// and hands the query's code, state and error to the page as one event.
// Connections are served side by side, each against its own deadline, so no
// local client can hold the browser's redirect back.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "result.h"

namespace tq::account {

// Receives the event's payload exactly once per listener, on the listener's thread.
using CallbackEmitter = std::function<void(const nlohmann::json& payload)>;

struct ListenerLimits {
  std::chrono::milliseconds lifetime{600'000};  // the listener's whole life
  std::chrono::milliseconds connection{5'000};  // one connection's whole receive time
  std::size_t open_connections = 64;            // beyond this the oldest connection is dropped
};

// Binds a listening socket on 127.0.0.1 at a port the system picks and starts
// a detached thread serving it. Answers the port, or the system's error text
// ("<description> (os error N)") with the socket closed and no thread started.
//
// With `expected_state`, only a callback carrying exactly that state ends the
// listener; any other callback is answered and ignored, since it cannot come
// from the sign-in that started this listener. Without it, the first callback
// ends the listener.
//
// When its life runs out the listener emits {error: "timeout", port, timedOut:
// true}; the flag tells it from a request's error=timeout, since a request only
// ever gives texts.
Result<std::uint16_t> start_account_listener(CallbackEmitter emit, std::optional<std::string> expected_state = {},
                                             ListenerLimits limits = {});

// The fixed answers, byte for byte.
extern const std::string_view callback_page;
std::string ok_answer();
extern const std::string_view not_found_answer;

// One query name or value: '+' is a blank, %XX a byte, any other '%' itself;
// the bytes are then read as UTF-8 with U+FFFD for ill-formed sequences.
std::string decode_query_component(std::string_view text);

// The event payload for a request head, or null when the request is not a
// GET of "/callback" (it is then answered 404).
nlohmann::json callback_payload(std::string_view request_head, std::uint16_t port);

}  // namespace tq::account
