// Windows of the application, events sent to their pages, and ending the application.

#include "app_impl.h"

namespace hostkit {

std::string json_text(const nlohmann::json& value) {
  // Compact output; invalid UTF-8 is replaced rather than throwing, so any payload text can be
  // embedded in a script.
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

WindowRec* AppImpl::find(const std::string& label) const {
  for (const auto& w : windows) {
    if (w->label == label) return w.get();
  }
  return nullptr;
}

WindowRec* AppImpl::find(GtkWindow* window) const {
  for (const auto& w : windows) {
    if (w->window == window) return w.get();
  }
  return nullptr;
}

bool AppImpl::own_page(WebKitWebView* view) const {
  const char* uri = webkit_web_view_get_uri(view);
  if (!uri) return false;
  std::string prefix = origin() + "/";
  return std::string_view(uri).substr(0, prefix.size()) == prefix;
}

// Runs the dispatch script only in windows that have a view and at least one listener for the
// event. The result says whether any window got it, which decides whether emit_or_queue queues the
// event.
bool AppImpl::emit_now(const std::string& event, const std::string& payload_json, WindowRec* only) {
  bool heard = false;
  std::string script = "window.__HOSTKIT__&&window.__HOSTKIT__.__dispatch(" + json_text(event) + "," +
                       payload_json + ");";
  for (const auto& w : windows) {
    if (only && w.get() != only) continue;
    auto it = w->listeners.find(event);
    if (!w->view || it == w->listeners.end() || it->second.empty()) continue;
    webkit_web_view_evaluate_javascript(w->view, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
    heard = true;
  }
  return heard;
}

// While an exit is underway, it answers true without raising the event again. Otherwise the
// handler sees ExitRequested and may prevent it.
bool AppImpl::request_exit(std::optional<int> code) {
  if (exiting) return true;
  RunEvent event(RunEvent::Kind::ExitRequested, code);
  if (run_handler) {
    AppHandle handle(shared_from_this());
    run_handler(handle, event);
  }
  if (event.exit_prevented()) return false;
  finish_exit(code.value_or(0));
  return true;
}

// The exiting flag keeps the first code when several paths end the application.
void AppImpl::finish_exit(int code) {
  if (exiting) return;
  exiting = true;
  exit_code = code;
  g_application_quit(G_APPLICATION(gapp));
}

// drop_reads runs first because erasing the record below destroys rec.
void AppImpl::on_window_destroyed(WindowRec* rec) {
  drop_reads(rec->view);
  for (auto it = windows.begin(); it != windows.end(); ++it) {
    if (it->get() == rec) {
      windows.erase(it);
      break;
    }
  }
  if (!windows.empty() || exiting) return;
  // The last window is gone. Nobody is left to answer a held-back request,
  // so the application ends even when the handler holds the exit back.
  if (!request_exit(std::nullopt)) finish_exit(0);
}

}  // namespace hostkit
