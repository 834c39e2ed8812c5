/*
 * Reads typed arguments out of an invoke request's JSON object, recording only the first argument
 * error and answering nothing, so the caller can return that error. Every typed getter goes
 * through lookup, which refuses bytes-payload requests and absent keys, and then checks the JSON
 * type. texts and bytes go through sequence to require an array first.
 */
#include "args.h"

namespace tq {

void CommandArgs::fail(const char* key, const std::string& reason) {
  // Keeps the first failure only, so a later failed getter in the same command leaves the message
  // the page receives unchanged.
  if (error_.empty()) error_ = hostkit::arg_error(request_.name, key, reason);
}

const nlohmann::json* CommandArgs::lookup(const char* key) {
  // A raw request carries a bytes payload instead of a JSON object, so no key can be looked up in
  // it.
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

bool CommandArgs::has(const char* key) const {
  return !request_.raw && request_.args.is_object() && request_.args.contains(key);
}

const nlohmann::json* CommandArgs::sequence(const char* key) {
  const auto* v = lookup(key);
  if (v && !v->is_array()) {
    fail(key, "invalid type: " + describe_json_value(*v) + ", expected a sequence");
    return nullptr;
  }
  return v;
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

std::optional<std::vector<std::string>> CommandArgs::texts(const char* key) {
  const auto* v = sequence(key);
  if (!v) return std::nullopt;
  std::vector<std::string> out;
  out.reserve(v->size());
  for (const auto& e : *v) {
    if (!e.is_string()) {
      fail(key, "invalid type: " + describe_json_value(e) + ", expected a string");
      return std::nullopt;
    }
    out.push_back(e.get<std::string>());
  }
  return out;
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

std::optional<nlohmann::json> CommandArgs::object(const char* key) {
  const auto* v = lookup(key);
  if (!v) return std::nullopt;
  if (!v->is_object()) {
    fail(key, "invalid type: " + describe_json_value(*v) + ", expected a map");
    return std::nullopt;
  }
  return *v;
}

std::shared_ptr<hostkit::ByteStream> CommandArgs::byte_stream(const char* key) const {
  // Answers only a body sent under exactly this key; a raw request never gets one, and no error is
  // recorded either way.
  if (request_.body && request_.body_key == key && !request_.raw) return request_.body;
  return nullptr;
}

std::shared_ptr<const std::vector<std::uint8_t>> CommandArgs::byte_buffer(const char* key) {
  auto list = bytes(key);
  if (!list) return nullptr;
  return std::make_shared<const std::vector<std::uint8_t>>(std::move(*list));
}

std::optional<std::vector<std::uint8_t>> CommandArgs::bytes(const char* key) {
  const auto* v = sequence(key);
  if (!v) return std::nullopt;
  std::vector<std::uint8_t> out;
  out.reserve(v->size());
  for (const auto& e : *v) {
    // A JSON integer may be held unsigned or signed, and both are accepted within 0..255, so 255
    // gives byte 0xFF. 256 or -1 fall to the invalid-value error, while 1.5 or a string fall to
    // the invalid-type error.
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
