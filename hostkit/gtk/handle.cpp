// The handle that native code keeps to reach a running application from any thread.

#include "app_impl.h"
#include "main_thread.h"

namespace hostkit {

namespace {

struct EmitJob {
  std::weak_ptr<AppImpl> app;
  std::string event;
  std::string payload;
  bool queue;
};

// Fails only when the handle is empty or the application is no longer alive. The payload is
// serialized on the calling thread, and the job keeps just a weak pointer, so an application gone
// before the main thread runs the job is skipped.
bool post_emit(const std::shared_ptr<AppImpl>& impl, const std::string& event, const nlohmann::json& payload,
               bool queue) {
  if (!impl || !impl->alive) return false;
  auto* job = new EmitJob{impl, event, json_text(payload), queue};
  run_on_main_thread(
      [](gpointer data) -> gboolean {
        auto* job = static_cast<EmitJob*>(data);
        if (auto app = job->app.lock()) {
          // An event is queued only when no window heard it and the caller asked for queueing.
          if (!app->emit_now(job->event, job->payload) && job->queue) {
            app->queued[job->event].push_back(job->payload);
          }
        }
        return G_SOURCE_REMOVE;
      },
      job, [](gpointer data) { delete static_cast<EmitJob*>(data); });
  return true;
}

struct ExitJob {
  std::weak_ptr<AppImpl> app;
  int code;
};

}  // namespace

bool AppHandle::emit(const std::string& event, const nlohmann::json& payload) const {
  return post_emit(impl_, event, payload, false);
}

bool AppHandle::emit_or_queue(const std::string& event, const nlohmann::json& payload) const {
  return post_emit(impl_, event, payload, true);
}

// When the handler prevents the exit and no window is left, the application ends anyway, because
// nothing remains to keep it running.
void AppHandle::exit(int code) const {
  if (!impl_) return;
  auto* job = new ExitJob{impl_, code};
  run_on_main_thread(
      [](gpointer data) -> gboolean {
        auto* job = static_cast<ExitJob*>(data);
        if (auto app = job->app.lock()) {
          if (!app->request_exit(job->code) && app->windows.empty()) app->finish_exit(job->code);
        }
        return G_SOURCE_REMOVE;
      },
      job, [](gpointer data) { delete static_cast<ExitJob*>(data); });
}

// A restart is an exit request carrying kRestartExitCode, so the run handler can tell it apart
// from an ordinary exit.
void AppHandle::restart() const { exit(kRestartExitCode); }

GtkWindow* AppHandle::window(const std::string& label) const {
  auto* rec = impl_ ? impl_->find(label) : nullptr;
  return rec ? rec->window : nullptr;
}

// A window holds at most one view, so the list has zero or one entries.
std::vector<WebKitWebView*> AppHandle::webviews(const std::string& label) const {
  auto* rec = impl_ ? impl_->find(label) : nullptr;
  if (!rec || !rec->view) return {};
  return {rec->view};
}

// The handle must not be empty here, since impl_ is dereferenced without a check.
const AppConfig& AppHandle::config() const { return impl_->config; }

}  // namespace hostkit
