#include "args.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace tq {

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
  if (!std::isfinite(v)) return std::isnan(v) ? "NaN" : (v < 0 ? "-inf" : "inf");
  char buf[64];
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

void CommandArgs::fail(const char* key, const std::string& reason) {
  if (!error_.empty()) return;
  error_ = "invalid args `" + std::string(key) + "` for command `" + request_.name + "`: " + reason;
}

const nlohmann::json* CommandArgs::lookup(const char* key) {
  if (request_.raw) {
    fail(key, "command " + request_.name + " expected a value for key " + key +
                  " but the IPC call used a bytes payload");
    return nullptr;
  }
  if (!request_.args.is_object() || !request_.args.contains(key)) {
    fail(key, "command " + request_.name + " missing required key " + key);
    return nullptr;
  }
  return &request_.args[key];
}

std::optional<std::string> CommandArgs::text(const char* key) {
  const auto* v = lookup(key);
  if (!v) return std::nullopt;
  if (!v->is_string()) {
    fail(key, "invalid type: " + describe_json_value(*v) + ", expected a string");
    return std::nullopt;
  }
  return v->get<std::string>();
}

std::optional<bool> CommandArgs::boolean(const char* key) {
  const auto* v = lookup(key);
  if (!v) return std::nullopt;
  if (!v->is_boolean()) {
    fail(key, "invalid type: " + describe_json_value(*v) + ", expected a boolean");
    return std::nullopt;
  }
  return v->get<bool>();
}

std::optional<std::vector<std::uint8_t>> CommandArgs::bytes(const char* key) {
  const auto* v = lookup(key);
  if (!v) return std::nullopt;
  if (!v->is_array()) {
    fail(key, "invalid type: " + describe_json_value(*v) + ", expected a sequence");
    return std::nullopt;
  }
  std::vector<std::uint8_t> out;
  out.reserve(v->size());
  for (const auto& e : *v) {
    if (e.is_number_unsigned() && e.get<std::uint64_t>() <= 255) {
      out.push_back(static_cast<std::uint8_t>(e.get<std::uint64_t>()));
    } else if (e.is_number_integer() && e.get<std::int64_t>() >= 0 && e.get<std::int64_t>() <= 255) {
      out.push_back(static_cast<std::uint8_t>(e.get<std::int64_t>()));
    } else if (e.is_number_unsigned() || e.is_number_integer()) {
      fail(key, "invalid value: " + describe_json_value(e) + ", expected u8");
      return std::nullopt;
    } else {
      fail(key, "invalid type: " + describe_json_value(e) + ", expected u8");
      return std::nullopt;
    }
  }
  return out;
}

}  // namespace tq
