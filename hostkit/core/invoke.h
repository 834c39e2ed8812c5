// The request and answer types between the page's bridge and a command
// handler. Plain C++: no toolkit types, so command tables can be tested alone.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace hostkit {

// One call from the page: a command name and its arguments. Arguments are a
// JSON value (normally an object); a page that passed an ArrayBuffer or a typed
// array instead sends raw bytes, which the handler may refuse.
struct InvokeRequest {
  std::string name;
  nlohmann::json args = nlohmann::json::object();
  bool raw = false;
  std::vector<unsigned char> raw_bytes;
  std::string window_label;
  // Bytes that travelled beside the arguments instead of inside them (the
  // body of a call over the private scheme), as the value of `body_key`.
  std::shared_ptr<const std::vector<unsigned char>> body;
  std::string body_key;
};

// A handled call's answer: a JSON text (compact) or an error text that the
// page receives as the plain rejection value. A command whose work may block
// (a file system or a keyring waiting on the user) answers with `background`
// work instead: the framework runs it on a worker thread and sends the answer
// it produces, so the window keeps drawing meanwhile.
//
// An answer of bytes travels as a byte list (a JSON array of numbers 0 to
// 255) over the message channel, and as the bytes themselves over the
// private scheme.
struct InvokeAnswer {
  bool ok = true;
  std::string text;  // JSON when ok, error text otherwise
  std::function<InvokeAnswer()> background;
  std::shared_ptr<const std::vector<unsigned char>> bytes;  // when set, the value

  static InvokeAnswer value(const std::string& json_text) { return {true, json_text, {}, {}}; }
  static InvokeAnswer null() { return {true, "null", {}, {}}; }
  static InvokeAnswer error(std::string message) { return {false, std::move(message), {}, {}}; }
  static InvokeAnswer in_background(std::function<InvokeAnswer()> work) { return {true, {}, std::move(work), {}}; }
  static InvokeAnswer byte_list(std::vector<unsigned char> bytes) {
    return {true, {}, {}, std::make_shared<const std::vector<unsigned char>>(std::move(bytes))};
  }
  // The JSON text of the value: `text`, or the byte list.
  std::string json() const;
};

// "[0,1,255]": bytes as a JSON array of numbers.
std::string byte_list_json(const std::vector<unsigned char>& bytes);

// The framework's answer for a name that no handler knows.
inline std::string command_not_found(const std::string& name) {
  return "Command " + name + " not found";
}

}  // namespace hostkit
