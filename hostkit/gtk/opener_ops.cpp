// The opener plugin: URLs and files opened in the system's programs, and an
// item shown in the file manager.

#include <gio/gio.h>

#include "op_args.h"
#include "op_helpers.h"
#include "software_paint.h"
#include "url_check.h"

namespace hostkit {

namespace {

// Opens the URI in the desktop's default handler and answers the call only when the launch
// finishes: it resolves with null on success, or rejects with GLib's message, or "cannot open"
// when no error was given.
void launch_uri(Call call, const std::string& uri) {
  // A heap copy of the shared pointer keeps the call alive until the async callback runs. The
  // callback takes it back into a unique_ptr, so it is freed exactly once.
  auto* held = new Call(call);
  GdkAppLaunchContext* context = gdk_display_get_app_launch_context(gdk_display_get_default());
  keep_opengl_switches_from(G_APP_LAUNCH_CONTEXT(context));
  g_app_info_launch_default_for_uri_async(
      uri.c_str(), G_APP_LAUNCH_CONTEXT(context), nullptr,
      [](GObject*, GAsyncResult* result, gpointer p) {
        // The unique_ptr takes over the heap copy, so it is released on both the success and the
        // failure branch.
        std::unique_ptr<Call> c(static_cast<Call*>(p));
        GError* e = nullptr;
        if (g_app_info_launch_default_for_uri_finish(result, &e)) {
          (*c)->resolve(nullptr);
        } else {
          (*c)->reject(e ? e->message : "cannot open");
          // The GError belongs to the caller of the finish function. Its message is passed to
          // reject before the error is freed.
          if (e) g_error_free(e);
        }
      },
      held);
  // Drops the reference this function got from gdk_display_get_app_launch_context once the launch
  // has been started.
  g_object_unref(context);
}

}  // namespace

namespace plugins {

// Builds the opener plugin's three operations. Each one checks its argument and rejects before
// anything is launched.
Plugin opener() {
  Plugin p{"opener", {}};
  p.ops.emplace_back("plugin:opener|open_url", [](Call call) {
    with_args(call, op_args::text(call->name(), call->args(), "url"), [&](const std::string& url) {
      // openable_url gets the scope check as a callback and returns the URL to launch. An empty
      // result means the URL is refused, and the error names the URL as the caller gave it.
      auto checked = openable_url(url, [&](const std::string& u) { return call->url_in_scope(u); });
      if (!checked) return call->reject("Not allowed to open url " + url);
      launch_uri(call, *checked);
    });
  });
  // A path that is absolute and holds no NUL character (which would cut it short).
  auto absolute = [](const std::string& path) {
    // A std::string can hold an embedded NUL, which c_str() would stop at. Without this check,
    // "/a\0b" would be treated as "/a".
    return g_path_is_absolute(path.c_str()) && path.find('\0') == std::string::npos;
  };
  p.ops.emplace_back("plugin:opener|open_path", [absolute](Call call) {
    auto read = op_args::text(call->name(), call->args(), "path");
    if (auto* error = std::get_if<op_args::ArgError>(&read)) return call->reject(error->text);
    const auto* path = &std::get<std::string>(read);
    if (!absolute(*path)) return call->reject("open_path needs an absolute path");
    char* uri = g_filename_to_uri(path->c_str(), nullptr, nullptr);
    if (!uri) return call->reject("cannot open " + *path);
    std::string u = uri;
    g_free(uri);
    launch_uri(call, u);
  });
  p.ops.emplace_back("plugin:opener|reveal_item_in_dir", [absolute](Call call) {
    auto read = op_args::text(call->name(), call->args(), "path");
    if (auto* error = std::get_if<op_args::ArgError>(&read)) return call->reject(error->text);
    const auto* path = &std::get<std::string>(read);
    if (!absolute(*path)) return call->reject("reveal_item_in_dir needs an absolute path");
    // A missing item is rejected here, before any file manager or folder is involved.
    if (!g_file_test(path->c_str(), G_FILE_TEST_EXISTS)) return call->reject("no such file: " + *path);
    char* uri = g_filename_to_uri(path->c_str(), nullptr, nullptr);
    std::string item = uri ? uri : "";
    g_free(uri);
    // Ask the file manager to show the item selected; without one, open the folder.
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    bool shown = false;
    if (bus) {
      const char* items[] = {item.c_str(), nullptr};
      // Sends ShowItems with a one-item URI list and an empty startup id. With NO_AUTO_START, a
      // file manager that is not already running is not started for this call. The call blocks for
      // at most 3000 ms.
      GVariant* reply = g_dbus_connection_call_sync(
          bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1",
          "ShowItems", g_variant_new("(^ass)", items, ""), nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START, 3000, nullptr,
          nullptr);
      if (reply) {
        shown = true;
        g_variant_unref(reply);
      }
      g_object_unref(bus);
    }
    if (shown) return call->resolve(nullptr);
    char* dir = g_path_get_dirname(path->c_str());
    char* dir_uri = g_filename_to_uri(dir, nullptr, nullptr);
    std::string d = dir_uri ? dir_uri : "";
    g_free(dir);
    g_free(dir_uri);
    launch_uri(call, d);
  });
  return p;
}

}  // namespace plugins

}  // namespace hostkit
