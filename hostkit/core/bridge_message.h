// Reading one message of the page's bridge: the JSON text
//   {"cmd": "<name>", "args": <value>}            arguments
//   {"cmd": "<name>", "raw": true, "bytes": [..]}  bytes instead of arguments
//   {"cmd": "<name>", "args": <value>, "body": "<key>"}
//       arguments, and bytes sent beside them as the value of <key>
// The command name is checked as soon as it is read, and nesting deeper than
// kMaxBridgeDepth is refused as soon as it is met, both before the rest of
// the message is read. Nothing here throws on what the page sends.
#pragma once

#include <functional>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

namespace hostkit {

// Deepest nesting of arrays and objects a message may hold (the message's
// own object counts as the first level).
inline constexpr int kMaxBridgeDepth = 128;

struct BridgeMessage {
  std::string name;
  nlohmann::json args = nlohmann::json::object();
  bool raw = false;
  std::vector<unsigned char> raw_bytes;
  std::string body_key;  // empty: no bytes beside the arguments
  // The bytes under body_key begin with the parts sent ahead under this
  // upload name (empty: none were).
  std::string upload;
};

// The text to answer a message with instead of running it.
struct BridgeRefusal {
  std::string text;
};

// Reads a message. `known` tells whether a command name exists; an unknown
// name is refused with "Command <name> not found".
std::variant<BridgeMessage, BridgeRefusal> read_bridge_message(std::string text,
                                                               const std::function<bool(const std::string&)>& known);

// Replaces every \u escape of a lone UTF-16 surrogate in a JSON text with
// \ufffd, the replacement character, as the page's own text encoders do:
// JSON.stringify writes such escapes for texts that hold a lone surrogate.
void replace_lone_surrogate_escapes(std::string& json_text);

}  // namespace hostkit
