#include "account_secrets.h"

#include <gio/gio.h>
#include <libsecret/secret.h>

#include <array>
#include <memory>
#include <string_view>

#include "file_io.h"
#include "secret_call.h"
#include "secret_errors.h"

namespace tq::account {

namespace {

constexpr std::array<std::string_view, 6> app_ids = {"tq-orvane", "tq-varden", "tq-sarnik",
                                                     "tq-pellam", "tq-miraq",  "tq-bostel"};
constexpr const char* service_name = "com.haldenor.account";

// Items are found by their attributes alone, whatever schema name stored them.
const SecretSchema* schema() {
  static const SecretSchema s = [] {
    SecretSchema built{};
    built.name = "com.haldenor.account";
    built.flags = SECRET_SCHEMA_DONT_MATCH_NAME;
    built.attributes[0] = {"service", SECRET_SCHEMA_ATTRIBUTE_STRING};
    built.attributes[1] = {"account", SECRET_SCHEMA_ATTRIBUTE_STRING};
    return built;
  }();
  return &s;
}

struct ErrorFree {
  void operator()(GError* e) const { g_error_free(e); }
};
using ErrorPtr = std::unique_ptr<GError, ErrorFree>;

// The text of a call that did not succeed. The connection to the Secret
// Service is dropped first: after a keyring daemon died, the one kept would
// still address it (and a session it no longer has) in every later call.
std::string failure_text(const GError* e) {
  secret_service_disconnect();
  return storage_error(e);
}

// The text of a call that got no answer: the service left the bus, or the
// deadline passed.
std::string no_answer_text(const SecretCall& call, std::chrono::milliseconds deadline) {
  secret_service_disconnect();
  if (call.service_left()) {
    return "Couldn't access platform secure storage: the Secret Service left the session bus without answering";
  }
  const auto seconds = std::chrono::ceil<std::chrono::seconds>(deadline).count();
  return "Couldn't access platform secure storage: no answer from the Secret Service within " +
         std::to_string(seconds) + " s";
}

// Reaches the session bus first, so that "no bus" is told apart from the
// Secret Service's own failures.
std::optional<std::string> bus_error() {
  GError* raw = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &raw);
  if (bus) {
    g_object_unref(bus);
    return std::nullopt;
  }
  ErrorPtr e(raw);
  return "Couldn't access platform secure storage: " +
         files::detail::utf8_lossy(e && e->message ? e->message : "no session bus");
}

}  // namespace

bool is_known_app_id(const std::string& app_id) {
  for (const auto id : app_ids)
    if (app_id == id) return true;
  return false;
}

Result<std::optional<std::string>> get_secret(const std::string& app_id, std::chrono::milliseconds deadline) {
  using R = Result<std::optional<std::string>>;
  if (!is_known_app_id(app_id)) return R::failure("unknown app");
  if (auto e = bus_error()) return R::failure(*e);
  SecretCall call(deadline);
  secret_password_lookup(schema(), nullptr, SecretCall::finished, call.data(), "service", service_name, "account",
                         app_id.c_str(), nullptr);
  GAsyncResult* result = call.result();
  if (!result) return R::failure(no_answer_text(call, deadline));
  GError* raw = nullptr;
  SecretValue* value = secret_password_lookup_binary_finish(result, &raw);
  ErrorPtr error(raw);
  if (error) return R::failure(failure_text(error.get()));
  if (!value) return R::success(std::nullopt);
  gsize length = 0;
  const gchar* data = secret_value_get(value, &length);
  std::string text(data, length);
  secret_value_unref(value);
  if (!files::detail::is_valid_utf8(text)) return R::failure("Data is not UTF-8 encoded");
  return R::success(std::move(text));
}

Result<std::nullptr_t> set_secret(const std::string& app_id, const std::string& value,
                                  std::chrono::milliseconds deadline) {
  using R = Result<std::nullptr_t>;
  if (!is_known_app_id(app_id)) return R::failure("unknown app");
  if (value.size() > secret_size_limit) return R::failure("too large");
  if (auto e = bus_error()) return R::failure(*e);
  const std::string label = std::string(service_name) + " (" + app_id + ")";
  // Stored as bytes, so that a text holding NUL is kept whole.
  SecretValue* secret = secret_value_new(value.data(), static_cast<gssize>(value.size()), "text/plain");
  SecretCall call(deadline);
  secret_password_store_binary(schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), secret, nullptr,
                               SecretCall::finished, call.data(), "service", service_name, "account",
                               app_id.c_str(), nullptr);
  secret_value_unref(secret);
  GAsyncResult* result = call.result();
  if (!result) return R::failure(no_answer_text(call, deadline));
  GError* raw = nullptr;
  secret_password_store_finish(result, &raw);
  ErrorPtr error(raw);
  if (error) return R::failure(failure_text(error.get()));
  return R::success(nullptr);
}

Result<std::nullptr_t> delete_secret(const std::string& app_id, std::chrono::milliseconds deadline) {
  using R = Result<std::nullptr_t>;
  if (!is_known_app_id(app_id)) return R::failure("unknown app");
  if (auto e = bus_error()) return R::failure(*e);
  SecretCall call(deadline);
  secret_password_clear(schema(), nullptr, SecretCall::finished, call.data(), "service", service_name, "account",
                        app_id.c_str(), nullptr);
  GAsyncResult* result = call.result();
  if (!result) return R::failure(no_answer_text(call, deadline));
  GError* raw = nullptr;
  // False without an error: there was no item.
  secret_password_clear_finish(result, &raw);
  ErrorPtr error(raw);
  if (error) return R::failure(failure_text(error.get()));
  return R::success(nullptr);
}

}  // namespace tq::account
