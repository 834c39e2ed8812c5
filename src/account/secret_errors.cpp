#include "secret_errors.h"

#include <libsecret/secret.h>

#include "file_io.h"

namespace tq::account {

// No session bus, no Secret Service on it, a locked keyring or no collection
// to store into (the service then answers that the collection's object does
// not exist: UnknownMethod). A service that leaves the bus during a call
// answers it with no reply: the bus tells the caller "Message recipient
// disconnected from message bus without replying" (NoReply), and calls after
// it find the name without an owner.
bool storage_unavailable(const GError* e) {
  // GDBus's own "no reply": the service did not answer within the bus call's timeout.
  if (g_error_matches(e, G_IO_ERROR, G_IO_ERROR_TIMED_OUT)) return true;
  if (e->domain == SECRET_ERROR) return e->code == SECRET_ERROR_IS_LOCKED || e->code == SECRET_ERROR_NO_SUCH_OBJECT;
  if (e->domain == G_DBUS_ERROR) {
    return e->code == G_DBUS_ERROR_SERVICE_UNKNOWN || e->code == G_DBUS_ERROR_NAME_HAS_NO_OWNER ||
           e->code == G_DBUS_ERROR_NO_REPLY || e->code == G_DBUS_ERROR_DISCONNECTED ||
           e->code == G_DBUS_ERROR_NO_SERVER || e->code == G_DBUS_ERROR_SPAWN_EXEC_FAILED ||
           e->code == G_DBUS_ERROR_SPAWN_FAILED || e->code == G_DBUS_ERROR_SPAWN_SERVICE_NOT_FOUND ||
           e->code == G_DBUS_ERROR_UNKNOWN_OBJECT || e->code == G_DBUS_ERROR_UNKNOWN_METHOD;
  }
  return false;
}

std::string storage_error(const GError* e) {
  std::string message = e && e->message ? files::detail::utf8_lossy(e->message) : "unknown error";
  return (e && storage_unavailable(e) ? "Couldn't access platform secure storage: "
                                      : "Platform secure storage failure: ") +
         message;
}

}  // namespace tq::account
