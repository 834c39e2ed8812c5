// Reading the arguments of a command or a framework operation from the
// page, with the error texts the page receives when one is missing or of the
// wrong type:
//   "invalid args `<key>` for command `<name>`: <reason>"
// Nothing here throws on what the page sends.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace hostkit {

// How the JSON reader names a value in its type errors: "boolean `true`",
// "string \"yes\"", "integer `5`", "floating point `1.5`", "unit value",
// "sequence", "map".
std::string describe_json_value(const nlohmann::json& value);

// "invalid args `<key>` for command `<command>`: <reason>"
std::string arg_error(const std::string& command, const std::string& key, const std::string& reason);

// Reads members of one call's arguments object. Required members must be
// present; optional ones may be missing or null. The first failure is kept:
//   ArgReader a("plugin:event|listen", args);
//   auto event = a.text("event");
//   auto id = a.integer("id");
//   if (!a.ok()) return reject(a.error());
class ArgReader {
 public:
  ArgReader(std::string command, const nlohmann::json& args) : command_(std::move(command)), args_(args) {}

  std::optional<std::string> text(const char* key) { return text_at(key, true); }
  std::optional<bool> boolean(const char* key) { return boolean_at(key, true); }
  std::optional<double> number(const char* key) { return number_at(key, true); }
  std::optional<std::int64_t> integer(const char* key) { return integer_at(key, true); }
  // Any JSON value; null when missing.
  const nlohmann::json& any(const char* key);

  std::optional<std::string> optional_text(const char* key) { return text_at(key, false); }
  std::optional<bool> optional_boolean(const char* key) { return boolean_at(key, false); }
  std::optional<double> optional_number(const char* key) { return number_at(key, false); }
  std::optional<std::int64_t> optional_integer(const char* key) { return integer_at(key, false); }
  // A member that must be a map when present; null when missing.
  const nlohmann::json* optional_map(const char* key);
  // A member that must be a sequence when present; null when missing.
  const nlohmann::json* optional_sequence(const char* key);

  // Records a failure of a member found in another way.
  void fail(const std::string& key, const std::string& reason);
  void fail_type(const std::string& key, const nlohmann::json& found, const char* expected);

  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }
  const std::string& command() const { return command_; }

 private:
  // The member, or null when missing; records a failure when it is required.
  const nlohmann::json* find(const char* key, bool required);
  std::optional<std::string> text_at(const char* key, bool required);
  std::optional<bool> boolean_at(const char* key, bool required);
  std::optional<double> number_at(const char* key, bool required);
  std::optional<std::int64_t> integer_at(const char* key, bool required);

  std::string command_;
  const nlohmann::json& args_;
  std::string error_;
};

}  // namespace hostkit
