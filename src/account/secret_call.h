// One asynchronous libsecret call, run on the calling thread on a main context
// of the call's own, and waited for until its deadline at most.
//
//   SecretCall call(deadline);
//   secret_password_lookup(schema, nullptr, SecretCall::finished, call.data(), ...);
//   GAsyncResult* result = call.result();  // null: no answer by the deadline
//   SecretValue* value = secret_password_lookup_binary_finish(result, &error);
//
// A call still waiting at its deadline is left as it is, not cancelled:
// cancelling dismisses an unlock prompt on the screen, and dismissing one has
// been seen to end gnome-keyring-daemon (42.1) on a failed assertion. The
// prompt stays for the person to answer, which unlocks the keyring for later
// calls; the call left behind never goes on, since nothing runs its context
// again.
#pragma once

#include <gio/gio.h>

#include <chrono>

namespace tq::account {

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
  // function, or null when the deadline passed first.
  GAsyncResult* result();

 private:
  struct State {
    GMainContext* context;
    GAsyncResult* result = nullptr;
  };
  State* state_;  // kept for ever by a call left at its deadline, which may still hold it
  std::chrono::steady_clock::time_point deadline_;
  bool left_ = false;
};

}  // namespace tq::account
