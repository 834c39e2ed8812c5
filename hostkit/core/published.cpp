// The permissions and sets that the framework and its four plugins publish.
// Each operation has one "allow-" permission; the "default" sets hold the
// harmless ones.
#include "permissions.h"

namespace hostkit {

namespace {

std::string hyphenate(std::string s) {
  for (auto& c : s) {
    if (c == '_') c = '-';
  }
  return s;
}

// Adds "<prefix>:allow-<op>" for each operation of a component and answers
// the permission identifiers in order.
std::vector<std::string> add_ops(PermissionRegistry& r, const std::string& prefix, const std::string& component,
                                 const std::vector<std::string>& ops) {
  std::vector<std::string> ids;
  for (const auto& op : ops) {
    std::string id = prefix + ":allow-" + hyphenate(op);
    r.add_permission(id, {"plugin:" + component + "|" + op});
    ids.push_back(id);
  }
  return ids;
}

std::vector<std::string> prefixed(const std::string& prefix, const std::vector<std::string>& ops) {
  std::vector<std::string> ids;
  for (const auto& op : ops) ids.push_back(prefix + ":allow-" + hyphenate(op));
  return ids;
}

}  // namespace

PermissionRegistry PermissionRegistry::published() {
  PermissionRegistry r;

  // Core: events.
  add_ops(r, "core:event", "event", {"listen", "unlisten", "emit", "emit_to"});
  r.add_set("core:event:default", prefixed("core:event", {"listen", "unlisten", "emit", "emit_to"}));

  // Core: windows. Queries are in the default set; every change is separate.
  const std::vector<std::string> window_queries = {
      "inner_size", "outer_size", "inner_position", "outer_position", "scale_factor", "is_maximized",
      "is_minimized", "is_fullscreen", "is_focused", "is_visible", "is_decorated", "is_resizable", "title"};
  const std::vector<std::string> window_changes = {
      "destroy",        "close",          "create",        "hide",          "show",
      "minimize",       "unminimize",     "maximize",      "unmaximize",    "toggle_maximize",
      "set_focus",      "center",         "set_fullscreen", "set_position", "set_size",
      "set_min_size",   "set_max_size",   "set_title",     "set_resizable", "set_decorations",
      "set_always_on_top", "start_dragging", "set_theme"};
  add_ops(r, "core:window", "window", window_queries);
  add_ops(r, "core:window", "window", window_changes);
  r.add_set("core:window:default", prefixed("core:window", window_queries));

  // Core: web views.
  add_ops(r, "core:webview", "webview", {"url", "print", "create_webview", "webview_close", "set_webview_zoom",
                                         "clear_all_browsing_data"});
  r.add_set("core:webview:default", prefixed("core:webview", {"url"}));

  // Core: application.
  add_ops(r, "core:app", "app", {"version", "name", "identifier"});
  r.add_set("core:app:default", prefixed("core:app", {"version", "name", "identifier"}));

  // Core components that publish no operation the page can use yet.
  for (const char* component : {"path", "image", "resources", "menu", "tray"}) {
    r.add_set(std::string("core:") + component + ":default", {});
  }
  r.add_set("core:default", {"core:path:default", "core:event:default", "core:window:default",
                             "core:webview:default", "core:app:default", "core:image:default",
                             "core:resources:default", "core:menu:default", "core:tray:default"});

  // The opener: URLs in the system's handler, files revealed in their folder.
  add_ops(r, "opener", "opener", {"open_url", "reveal_item_in_dir", "open_path"});
  r.add_set("opener:default", prefixed("opener", {"open_url", "reveal_item_in_dir"}));

  // Native dialogs.
  add_ops(r, "dialog", "dialog", {"open", "save", "message", "ask", "confirm"});
  r.add_set("dialog:default", prefixed("dialog", {"open", "save", "message", "ask", "confirm"}));

  // Process control.
  add_ops(r, "process", "process", {"exit", "restart"});
  r.add_set("process:default", prefixed("process", {"exit", "restart"}));

  // The updater.
  add_ops(r, "updater", "updater", {"check", "download", "install", "download_and_install"});
  r.add_set("updater:default", prefixed("updater", {"check", "download", "install", "download_and_install"}));

  return r;
}

}  // namespace hostkit
