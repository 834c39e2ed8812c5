/*
 * Builds the error texts for command arguments and reads typed members of one arguments object for
 * ArgReader. Every typed reader first calls find, which looks the key up and records a missing-key
 * failure for required keys; the reader then checks the JSON kind and records a type failure
 * through fail_type, which names the found value with describe_json_value. fail keeps only the
 * first error, so reads after a failure still answer but never replace the message.
 */
#include "arg_reader.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

namespace hostkit {

namespace {

// A text quoted and escaped the way the JSON reader shows it in messages.
std::string debug_quoted(const std::string& s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\0': out += "\\0"; break;
      default:
        if (c < 0x20 || c == 0x7f) {
          char buf[12];
          std::snprintf(buf, sizeof buf, "\\u{%x}", c);
          out += buf;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

// A double in plain decimal notation with the fewest digits that read back
// as the same value, with ".0" added to whole numbers.
std::string float_text(double v) {
  // Non-finite values never reach the digit layout below; they get these fixed names.
  if (!std::isfinite(v)) return std::isnan(v) ? "NaN" : (v < 0 ? "-inf" : "inf");
  char buf[64];
  // Without a precision this is the shortest round-trip form, with one digit before the point:
  // 1234.5 gives "1.2345e+03", 0.0 gives "0e+00".
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
  if (ec != std::errc()) return std::to_string(v);
  std::string sci(buf, end);  // "-1.2345e+03"
  std::string sign;
  if (sci[0] == '-') {
    sign = "-";
    sci.erase(0, 1);
  }
  auto e = sci.find('e');
  std::string mantissa = sci.substr(0, e);
  int exponent = std::stoi(sci.substr(e + 1));
  std::string digits;
  for (char c : mantissa) {
    if (c != '.') digits += c;
  }
  // The value is 0.digits × 10^(exponent + 1).
  int point = exponent + 1;
  std::string out;
  // E.g. 0.0012 is "1.2e-03": digits "12", point -2, giving "0." + "00" + "12".
  if (point <= 0) {
    out = "0." + std::string(static_cast<std::size_t>(-point), '0') + digits;
  } else if (static_cast<std::size_t>(point) >= digits.size()) {
    out = digits + std::string(static_cast<std::size_t>(point) - digits.size(), '0') + ".0";
  } else {
    out = digits.substr(0, static_cast<std::size_t>(point)) + "." + digits.substr(static_cast<std::size_t>(point));
  }
  return sign + out;
}

}  // namespace

// The name follows the stored kind; nlohmann stores non-negative integers read from text as
// unsigned, so both integer cases read "integer `N`".
std::string describe_json_value(const nlohmann::json& value) {
  switch (value.type()) {
    case nlohmann::json::value_t::null: return "unit value";
    case nlohmann::json::value_t::boolean: return std::string("boolean `") + (value.get<bool>() ? "true" : "false") + "`";
    case nlohmann::json::value_t::number_unsigned: return "integer `" + std::to_string(value.get<std::uint64_t>()) + "`";
    case nlohmann::json::value_t::number_integer: return "integer `" + std::to_string(value.get<std::int64_t>()) + "`";
    case nlohmann::json::value_t::number_float: return "floating point `" + float_text(value.get<double>()) + "`";
    case nlohmann::json::value_t::string: return "string " + debug_quoted(value.get<std::string>());
    case nlohmann::json::value_t::array: return "sequence";
    case nlohmann::json::value_t::object: return "map";
    default: return "value";
  }
}

std::string arg_error(const std::string& command, const std::string& key, const std::string& reason) {
  return "invalid args `" + key + "` for command `" + command + "`: " + reason;
}

// Only the first failure is kept, so the message names the earliest bad key even when later reads
// also fail.
void ArgReader::fail(const std::string& key, const std::string& reason) {
  if (error_.empty()) error_ = arg_error(command_, key, reason);
}

void ArgReader::fail_type(const std::string& key, const nlohmann::json& found, const char* expected) {
  fail(key, "invalid type: " + describe_json_value(found) + ", expected " + expected);
}

// A present member is returned except a null optional one, which counts as missing; a null
// required member is returned and the typed reader then reports it as a wrong type ("unit value").
const nlohmann::json* ArgReader::find(const char* key, bool required) {
  if (args_.is_object()) {
    auto it = args_.find(key);
    if (it != args_.end() && !(it->is_null() && !required)) return &*it;
  } else if (!args_.is_null() && !required) {
    // Options of another kind than a map hold no member at all.
    fail_type(key, args_, "a map");
    return nullptr;
  }
  // E.g. command "x", key "id": "invalid args `id` for command `x`: command x missing required key
  // id".
  if (required) fail(key, "command " + command_ + " missing required key " + key);
  return nullptr;
}

// Records no failure, not even for arguments that are not a map; the static null outlives every
// call, so the returned reference stays valid.
const nlohmann::json& ArgReader::any(const char* key) {
  static const nlohmann::json null_value;
  if (!args_.is_object()) return null_value;
  auto it = args_.find(key);
  return it == args_.end() ? null_value : *it;
}

std::optional<std::string> ArgReader::text_at(const char* key, bool required) {
  const auto* v = find(key, required);
  if (!v) return std::nullopt;
  if (!v->is_string()) {
    fail_type(key, *v, "a string");
    return std::nullopt;
  }
  return v->get<std::string>();
}

std::optional<bool> ArgReader::boolean_at(const char* key, bool required) {
  const auto* v = find(key, required);
  if (!v) return std::nullopt;
  if (!v->is_boolean()) {
    fail_type(key, *v, "a boolean");
    return std::nullopt;
  }
  return v->get<bool>();
}

std::optional<double> ArgReader::number_at(const char* key, bool required) {
  const auto* v = find(key, required);
  if (!v) return std::nullopt;
  if (!v->is_number()) {
    fail_type(key, *v, "f64");
    return std::nullopt;
  }
  // get<double> also converts integers, so the finite check matters only for stored floats.
  const double d = v->get<double>();
  // Infinite or NaN values are refused as a wrong value, not a wrong type.
  if (!std::isfinite(d)) {
    fail(key, "invalid value: " + describe_json_value(*v) + ", expected a finite number");
    return std::nullopt;
  }
  return d;
}

std::optional<std::int64_t> ArgReader::integer_at(const char* key, bool required) {
  const auto* v = find(key, required);
  if (!v) return std::nullopt;
  // Unsigned values fit only up to INT64_MAX: 9223372036854775807 passes, 9223372036854775808 gets
  // "invalid value: integer `9223372036854775808`, expected i64", and a float such as 1.0 gets a
  // type error.
  if (v->is_number_integer() && !v->is_number_unsigned()) return v->get<std::int64_t>();
  if (v->is_number_unsigned() && v->get<std::uint64_t>() <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
    return static_cast<std::int64_t>(v->get<std::uint64_t>());
  if (v->is_number_unsigned()) {
    fail(key, "invalid value: " + describe_json_value(*v) + ", expected i64");
  } else {
    fail_type(key, *v, "i64");
  }
  return std::nullopt;
}

// Missing and null both yield nullptr without a failure, so callers check ok() to tell a wrong
// type from absence.
const nlohmann::json* ArgReader::optional_map(const char* key) {
  const auto* v = find(key, false);
  if (v && !v->is_object()) {
    fail_type(key, *v, "a map");
    return nullptr;
  }
  return v;
}

const nlohmann::json* ArgReader::optional_sequence(const char* key) {
  const auto* v = find(key, false);
  if (v && !v->is_array()) {
    fail_type(key, *v, "a sequence");
    return nullptr;
  }
  return v;
}

}  // namespace hostkit
