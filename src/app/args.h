// Taking a command's arguments out of its request, with the argument-error
// texts that the page receives when one is missing or of the wrong type.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "arg_reader.h"
#include "invoke.h"

namespace tq {

class CommandArgs {
 public:
  CommandArgs(const hostkit::InvokeRequest& request) : request_(request) {}

  // Whether the arguments hold the key, for an argument that may be left out.
  bool has(const char* key) const;

  // Each answers the value, or nothing after recording the argument error.
  std::optional<std::string> text(const char* key);
  std::optional<bool> boolean(const char* key);
  std::optional<nlohmann::json> object(const char* key);
  std::optional<std::vector<std::string>> texts(const char* key);
  std::optional<std::vector<std::uint8_t>> bytes(const char* key);
  // Like bytes, shared.
  std::shared_ptr<const std::vector<std::uint8_t>> byte_buffer(const char* key);
  // The bytes that travelled beside the arguments under that key, to be read
  // in pieces; null (and no error) when none did.
  std::shared_ptr<hostkit::ByteStream> byte_stream(const char* key) const;

  // The first argument error met.
  const std::string& error() const { return error_; }

 private:
  const nlohmann::json* lookup(const char* key);
  // The value under the key when it is an array; else nothing, after recording the error.
  const nlohmann::json* sequence(const char* key);
  void fail(const char* key, const std::string& reason);
  const hostkit::InvokeRequest& request_;
  std::string error_;
};

using hostkit::describe_json_value;

}  // namespace tq
