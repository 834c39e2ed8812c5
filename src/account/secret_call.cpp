#include "secret_call.h"

#include <algorithm>

namespace tq::account {

SecretCall::SecretCall(std::chrono::milliseconds deadline)
    : state_(new State{g_main_context_new()}), deadline_(std::chrono::steady_clock::now() + deadline) {
  g_main_context_push_thread_default(state_->context);
  // Subscribed on the call's context, before the call starts: the bus applies
  // the match before any message the call sends after it.
  bus_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (bus_) {
    watch_ = g_dbus_connection_signal_subscribe(bus_, "org.freedesktop.DBus", "org.freedesktop.DBus",
                                                "NameOwnerChanged", "/org/freedesktop/DBus", secret_service_bus_name,
                                                G_DBUS_SIGNAL_FLAGS_NONE, owner_changed, state_, nullptr);
  }
}

SecretCall::~SecretCall() {
  if (watch_) g_dbus_connection_signal_unsubscribe(bus_, watch_);
  if (bus_) g_object_unref(bus_);
  // What a finished call left queued (the library's own tidying up) runs now,
  // so that nothing it holds stays behind.
  if (!left_) {
    while (g_main_context_iteration(state_->context, FALSE)) {
    }
  }
  g_main_context_pop_thread_default(state_->context);
  if (left_) return;
  if (state_->result) g_object_unref(state_->result);
  g_main_context_unref(state_->context);
  delete state_;
}

void SecretCall::finished(GObject*, GAsyncResult* result, gpointer data) {
  static_cast<State*>(data)->result = G_ASYNC_RESULT(g_object_ref(result));
}

// The name had an owner and now has another or none: the daemon that held the
// call's session and prompt is gone. A name that only gains an owner (a
// daemon the bus starts for the call) is no loss.
void SecretCall::owner_changed(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                               GVariant* args, gpointer data) {
  const gchar* old_owner = nullptr;
  g_variant_get(args, "(&s&s&s)", nullptr, &old_owner, nullptr);
  if (old_owner && *old_owner) static_cast<State*>(data)->service_left = true;
}

GAsyncResult* SecretCall::result() {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline_ - std::chrono::steady_clock::now());
  bool expired = left.count() <= 0;
  GSource* timer = g_timeout_source_new(static_cast<guint>(std::max<long long>(left.count(), 0)));
  g_source_set_callback(
      timer,
      [](gpointer flag) -> gboolean {
        *static_cast<bool*>(flag) = true;
        return G_SOURCE_REMOVE;
      },
      &expired, nullptr);
  g_source_attach(timer, state_->context);
  while (!state_->result && !expired && !state_->service_left) g_main_context_iteration(state_->context, TRUE);
  g_source_destroy(timer);
  g_source_unref(timer);
  left_ = state_->result == nullptr;
  return state_->result;
}

}  // namespace tq::account
