// One asynchronous libsecret call, run on the calling thread on a main context
// of the call's own, and waited for until its deadline at most, or until the
// Secret Service leaves the session bus.
//
//   SecretCall call(deadline);
//   secret_password_lookup(schema, nullptr, SecretCall::finished, call.data(), ...);
//   GAsyncResult* result = call.result();  // null: no answer (see service_left())
//   SecretValue* value = secret_password_lookup_binary_finish(result, &error);
//
// The service's name (org.freedesktop.secrets) is watched on the bus while the
// call waits: a call waiting on an unlock prompt, or on a daemon that hangs,
// gets no answer when the daemon dies (the prompt's completion never comes),
// so losing the name's owner ends the wait at once.
//
// A call still waiting at its end is left as it is, not cancelled:
// cancelling dismisses an unlock prompt on the screen, and dismissing one has
// been seen to end gnome-keyring-daemon (42.1) on a failed assertion. The
// prompt stays for the person to answer, which unlocks the keyring for later
// calls; the call left behind never goes on, since nothing runs its context
// again.
#pragma once

#include <gio/gio.h>

#include <chrono>

namespace tq::account {

// The Secret Service's name on the session bus.
inline constexpr const char* secret_service_bus_name = "org.freedesktop.secrets";

class SecretCall {
 public:
  // Makes the call's context the thread's default until the call is destroyed:
  // start the call after this, on the same thread.
  explicit SecretCall(std::chrono::milliseconds deadline);
  ~SecretCall();
  SecretCall(const SecretCall&) = delete;
  SecretCall& operator=(const SecretCall&) = delete;

  // The callback to start the call with, and its data.
  static void finished(GObject* source, GAsyncResult* result, gpointer data);
  gpointer data() const { return state_; }

  // Waits for the call to finish; answers its result for the call's finish
  // function, or null when the deadline passed or the service left first.
  GAsyncResult* result();
  // After a null result: whether the service's name lost its owner (rather
  // than the deadline passing).
  bool service_left() const { return state_->service_left; }

 private:
  struct State {
    GMainContext* context;
    GAsyncResult* result = nullptr;
    bool service_left = false;
  };
  static void owner_changed(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* args,
                            gpointer data);

  State* state_;  // kept for ever by a call left waiting, which may still hold it
  std::chrono::steady_clock::time_point deadline_;
  GDBusConnection* bus_ = nullptr;
  guint watch_ = 0;
  bool left_ = false;
};

}  // namespace tq::account
