#include "secret_call.h"

#include <algorithm>

namespace tq::account {

SecretCall::SecretCall(std::chrono::milliseconds deadline)
    : state_(new State{g_main_context_new()}), deadline_(std::chrono::steady_clock::now() + deadline) {
  g_main_context_push_thread_default(state_->context);
}

SecretCall::~SecretCall() {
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
  while (!state_->result && !expired) g_main_context_iteration(state_->context, TRUE);
  g_source_destroy(timer);
  g_source_unref(timer);
  left_ = state_->result == nullptr;
  return state_->result;
}

}  // namespace tq::account
