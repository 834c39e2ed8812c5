/*
 * Parses one bridge message through nlohmann's SAX interface so that refusals happen mid-parse.
 * replace_lone_surrogate_escapes first rewrites the raw text; MessageReader then forwards each
 * event to a DOM builder while counting depth and checking the string that follows a top-level
 * "cmd" key against `known`, and either check stops the parse with a refusal text.
 * read_bridge_message prefers that refusal, and otherwise checks the built object's shape and
 * fills a BridgeMessage in the raw-bytes form or the arguments form.
 */
#include "bridge_message.h"

#include <optional>

namespace hostkit {

namespace {

using json = nlohmann::json;

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The code unit of the \uXXXX escape at `at`, or -1.
long escape_at(const std::string& s, std::size_t at) {
  if (at + 6 > s.size() || s[at] != '\\' || s[at + 1] != 'u') return -1;
  long v = 0;
  for (std::size_t k = at + 2; k < at + 6; ++k) {
    const int h = hex_value(s[k]);
    if (h < 0) return -1;
    v = v * 16 + h;
  }
  return v;
}

bool is_high(long u) { return u >= 0xD800 && u <= 0xDBFF; }
bool is_low(long u) { return u >= 0xDC00 && u <= 0xDFFF; }

// Builds the message's value while watching its depth and its command name,
// and stops reading at the first of them that is refused.
class MessageReader {
 public:
  // The DOM builder is made with exceptions off, so its parse errors come back as a false return.
  MessageReader(json& root, const std::function<bool(const std::string&)>& known) : dom_(root, false), known_(known) {}

  // Each scalar clears name_next_, so only a string right after "cmd" is checked; {"cmd": 5}
  // builds normally and is rejected later as malformed.
  bool null() { return value() && dom_.null(); }
  bool boolean(bool v) { return value() && dom_.boolean(v); }
  bool number_integer(json::number_integer_t v) { return value() && dom_.number_integer(v); }
  bool number_unsigned(json::number_unsigned_t v) { return value() && dom_.number_unsigned(v); }
  bool number_float(json::number_float_t v, const json::string_t& s) { return value() && dom_.number_float(v, s); }
  bool binary(json::binary_t& v) { return value() && dom_.binary(v); }
  bool string(json::string_t& v) {
    if (name_next_) {
      name_next_ = false;
      // Returning false ends sax_parse at once, so the rest of the message is never read.
      if (!known_(v)) {
        refusal_ = "Command " + v + " not found";
        return false;
      }
    }
    return dom_.string(v);
  }
  bool start_object(std::size_t n) { return deeper() && dom_.start_object(n); }
  bool start_array(std::size_t n) { return deeper() && dom_.start_array(n); }
  bool end_object() {
    --depth_;
    return dom_.end_object();
  }
  bool end_array() {
    --depth_;
    return dom_.end_array();
  }
  bool key(json::string_t& k) {
    // depth_ is 1 only inside the message's own object, so "cmd" keys in nested objects are not
    // checked.
    name_next_ = depth_ == 1 && k == "cmd";
    return dom_.key(k);
  }
  template <class Exception>
  bool parse_error(std::size_t position, const std::string& token, const Exception& e) {
    return dom_.parse_error(position, token, e);
  }

  const std::optional<std::string>& refusal() const { return refusal_; }

 private:
  bool value() {
    name_next_ = false;
    return true;
  }
  bool deeper() {
    name_next_ = false;
    // With kMaxBridgeDepth 128 the message's object is level 1 and the 129th nested open bracket
    // is refused.
    if (++depth_ > kMaxBridgeDepth) {
      refusal_ = "the message is nested deeper than " + std::to_string(kMaxBridgeDepth) + " levels";
      return false;
    }
    return true;
  }

  nlohmann::detail::json_sax_dom_parser<json> dom_;
  const std::function<bool(const std::string&)>& known_;
  int depth_ = 0;
  bool name_next_ = false;
  std::optional<std::string> refusal_;
};

}  // namespace

void replace_lone_surrogate_escapes(std::string& s) {
  // Outside strings a valid JSON text holds no backslash, so every backslash
  // starts an escape; "\\" is skipped whole so that "\\u" is left alone.
  for (std::size_t i = s.find('\\'); i != std::string::npos && i < s.size(); i = s.find('\\', i)) {
    const long unit = escape_at(s, i);
    if (unit < 0) {
      // Any other escape, such as "\n" or "\\", is skipped as two characters.
      i += 2;
      continue;
    }
    // A high surrogate followed by a low one is a valid pair and is skipped whole, 12 characters.
    if (is_high(unit) && is_low(escape_at(s, i + 6))) {
      i += 12;
      continue;
    }
    if (is_high(unit) || is_low(unit)) s.replace(i + 2, 4, "fffd");
    i += 6;
  }
}

std::variant<BridgeMessage, BridgeRefusal> read_bridge_message(std::string text,
                                                               const std::function<bool(const std::string&)>& known) {
  const BridgeRefusal malformed{"malformed bridge message"};
  replace_lone_surrogate_escapes(text);
  json msg;
  MessageReader reader(msg, known);
  bool parsed = false;
  try {
    // Strict mode rejects text after the value; comments are not allowed.
    parsed = json::sax_parse(text, &reader, json::input_format_t::json, true, false);
  } catch (const std::exception&) {
    parsed = false;
  }
  // A refusal wins over "malformed" even though the parse was cut short there.
  if (reader.refusal()) return BridgeRefusal{*reader.refusal()};
  if (!parsed || !msg.is_object()) return malformed;
  auto cmd = msg.find("cmd");
  if (cmd == msg.end() || !cmd->is_string()) return malformed;

  BridgeMessage out;
  out.name = cmd->get<std::string>();
  auto raw = msg.find("raw");
  // raw may be absent, null or a boolean; raw false falls through to the arguments form.
  if (raw != msg.end() && !raw->is_null() && !raw->is_boolean()) return malformed;
  if (raw != msg.end() && raw->is_boolean() && raw->get<bool>()) {
    out.raw = true;
    out.args = json();
    auto bytes = msg.find("bytes");
    if (bytes != msg.end()) {
      if (!bytes->is_array()) return malformed;
      out.raw_bytes.reserve(bytes->size());
      for (const auto& b : *bytes) {
        // Negative integers are stored as signed, so they, floats and values above 255 each make
        // the whole message malformed.
        if (!b.is_number_unsigned() || b.get<std::uint64_t>() > 255) return malformed;
        out.raw_bytes.push_back(static_cast<unsigned char>(b.get<std::uint64_t>()));
      }
    }
    return out;
  }
  auto body = msg.find("body");
  if (body != msg.end() && !body->is_null()) {
    if (!body->is_string()) return malformed;
    out.body_key = body->get<std::string>();
    auto upload = msg.find("upload");
    // upload is read only when body is given.
    if (upload != msg.end() && !upload->is_null()) {
      if (!upload->is_string()) return malformed;
      out.upload = upload->get<std::string>();
    }
  }
  auto args = msg.find("args");
  // Without "args" the default empty object is kept.
  if (args != msg.end()) out.args = std::move(*args);
  return out;
}

}  // namespace hostkit
