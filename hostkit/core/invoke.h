// The request and answer types between the page's bridge and a command
// handler. Plain C++: no toolkit types, so command tables can be tested alone.
#pragma once

#include <functional>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace hostkit {

// Bytes that came beside a call's arguments (the body of a call over the
// private scheme), read once, in order, in pieces, on the worker that runs
// the command.
class ByteStream {
 public:
  virtual ~ByteStream() = default;
  // The next piece (empty at the end), valid until the next call. False,
  // with `error` set, when the bytes cannot be had.
  virtual bool next(std::span<const unsigned char>& piece, std::string& error) = 0;
};

// Bytes that a command answers in pieces rather than whole: a file read as
// it is sent. Its size is known before the first byte goes out. Read from
// one thread at a time, not necessarily the main thread.
class ByteReader {
 public:
  virtual ~ByteReader() = default;
  virtual std::uint64_t size() const = 0;
  // Fills `into` with the next bytes and answers their count, 0 only once
  // all `size()` bytes were read; nothing, with `error` set, on a failure.
  virtual std::optional<std::size_t> read(unsigned char* into, std::size_t count, std::string& error) = 0;
};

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
  std::shared_ptr<ByteStream> body;
  std::string body_key;
  // Whether the channel takes an answer of bytes as a ByteReader.
  bool takes_byte_reader = false;
};

// A handled call's answer: a JSON text (compact) or an error text that the
// page receives as the plain rejection value. A command whose work may block
// (a file system or a keyring waiting on the user) answers with `background`
// work instead: the framework runs it on a worker thread and sends the answer
// it produces, so the window keeps drawing meanwhile. Background work waits
// its turn in the worker queue that `queue` names (the unnamed one unless the
// command chooses), each queue with workers of its own, so that work that
// waits long in one queue (a keyring's unlock prompt left open) never holds
// back the work of another (a save).
//
// An answer of bytes travels as a byte list (a JSON array of numbers 0 to
// 255) over the message channel; to a call over the private scheme it is
// announced, and the page reads it in slices of base64 text.
struct InvokeAnswer {
  bool ok = true;
  std::string text;  // JSON when ok, error text otherwise
  std::function<InvokeAnswer()> background;
  std::shared_ptr<const std::vector<unsigned char>> bytes;  // when set, the value
  std::shared_ptr<ByteReader> reader;  // when set, the value (only where the request takes one)
  std::string queue;                   // the worker queue of `background`

  static InvokeAnswer value(const std::string& json_text) { return {true, json_text, {}, {}, {}, {}}; }
  static InvokeAnswer null() { return {true, "null", {}, {}, {}, {}}; }
  static InvokeAnswer error(std::string message) { return {false, std::move(message), {}, {}, {}, {}}; }
  static InvokeAnswer in_background(std::function<InvokeAnswer()> work, std::string queue = {}) {
    return {true, {}, std::move(work), {}, {}, std::move(queue)};
  }
  static InvokeAnswer byte_list(std::vector<unsigned char> bytes) {
    return {true, {}, {}, std::make_shared<const std::vector<unsigned char>>(std::move(bytes)), {}, {}};
  }
  static InvokeAnswer byte_reader(std::shared_ptr<ByteReader> reader) {
    return {true, {}, {}, {}, std::move(reader), {}};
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
