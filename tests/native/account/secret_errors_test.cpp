// The texts of failed secret calls: which errors mean the storage cannot be
// reached, including those of a Secret Service that left the bus.
#include "secret_errors.h"

#include <gtest/gtest.h>
#include <libsecret/secret.h>

#include <memory>

using tq::account::storage_error;

namespace {

struct ErrorFree {
  void operator()(GError* e) const { g_error_free(e); }
};
using ErrorPtr = std::unique_ptr<GError, ErrorFree>;

// An error as a D-Bus peer or the bus sends it, named on the wire.
ErrorPtr remote(const char* name, const char* message) {
  return ErrorPtr(g_dbus_error_new_for_dbus_error(name, message));
}

ErrorPtr local(GQuark domain, int code, const char* message) {
  return ErrorPtr(g_error_new_literal(domain, code, message));
}

}  // namespace

TEST(SecretErrors, AServiceThatIsNotThereMakesTheStorageUnavailable) {
  struct Case {
    ErrorPtr error;
    std::string text;
  };
  const Case cases[] = {
      // The bus's answer to a call whose service left the bus before replying,
      // as it is sent and as it arrives through libsecret (without the remote
      // error's name).
      {remote("org.freedesktop.DBus.Error.NoReply", "Message recipient disconnected from message bus without replying"),
       "Couldn't access platform secure storage: GDBus.Error:org.freedesktop.DBus.Error.NoReply: Message recipient "
       "disconnected from message bus without replying"},
      {local(G_DBUS_ERROR, G_DBUS_ERROR_NO_REPLY, "Message recipient disconnected from message bus without replying"),
       "Couldn't access platform secure storage: Message recipient disconnected from message bus without replying"},
      {remote("org.freedesktop.DBus.Error.ServiceUnknown", "The name org.freedesktop.secrets was not provided"),
       "Couldn't access platform secure storage: GDBus.Error:org.freedesktop.DBus.Error.ServiceUnknown: The name "
       "org.freedesktop.secrets was not provided"},
      {remote("org.freedesktop.DBus.Error.NameHasNoOwner", "no owner"),
       "Couldn't access platform secure storage: GDBus.Error:org.freedesktop.DBus.Error.NameHasNoOwner: no owner"},
      {remote("org.freedesktop.DBus.Error.Disconnected", "gone"),
       "Couldn't access platform secure storage: GDBus.Error:org.freedesktop.DBus.Error.Disconnected: gone"},
      {local(SECRET_ERROR, SECRET_ERROR_IS_LOCKED, "locked"), "Couldn't access platform secure storage: locked"},
      // A service that does not answer a bus call within the bus's timeout (a daemon that hangs).
      {local(G_IO_ERROR, G_IO_ERROR_TIMED_OUT, "Timeout was reached"),
       "Couldn't access platform secure storage: Timeout was reached"},
      // Failures of a service that is there.
      {remote("org.freedesktop.DBus.Error.AccessDenied", "no"),
       "Platform secure storage failure: GDBus.Error:org.freedesktop.DBus.Error.AccessDenied: no"},
      {local(SECRET_ERROR, SECRET_ERROR_PROTOCOL, "bad answer"), "Platform secure storage failure: bad answer"},
  };
  for (const auto& c : cases) EXPECT_EQ(storage_error(c.error.get()), c.text);
}
