// Building an application: its GTK application, web context and windows.

#include <gio/gio.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "app_folders.h"
#include "software_paint.h"
#include "window_signals.h"

#include "app_impl.h"
#include "main_thread.h"

namespace hostkit {

// Turns the configured parts into a running application. Builder's setters fill a shared State.
// build() copies that State into an AppImpl, checks the permission table, gathers ops and
// registers a single-instance GTK application. It then prepares the web context with the private
// scheme, makes one window per configured entry and runs the setup hook last. A launch that finds
// an instance already running hands over its paths or an activation and exits inside build(). GTK
// callbacks get a heap-held weak pointer to the AppImpl and do nothing once it is gone, and a
// window's signals share one WindowSignalData that the window owns.
struct Builder::State {
  std::vector<Plugin> plugins;
  InvokeHandler invoke;
  std::set<std::string> command_names;
  SetupHook setup;
  MenuBuilder menu;
  MenuEventHandler menu_event;
  LaunchPaths launch_paths;
};

Builder::Builder() : state_(std::make_shared<State>()) {}
// Plugins are appended; the other setters replace whatever an earlier call set.
Builder& Builder::plugin(Plugin plugin) {
  state_->plugins.push_back(std::move(plugin));
  return *this;
}
// An empty names set lets every application command name through knows.
Builder& Builder::invoke_handler(InvokeHandler handler, std::set<std::string> names) {
  state_->invoke = std::move(handler);
  state_->command_names = std::move(names);
  return *this;
}
Builder& Builder::setup(SetupHook hook) {
  state_->setup = std::move(hook);
  return *this;
}
Builder& Builder::menu(MenuBuilder builder) {
  state_->menu = std::move(builder);
  return *this;
}
Builder& Builder::on_menu_event(MenuEventHandler handler) {
  state_->menu_event = std::move(handler);
  return *this;
}
Builder& Builder::launch_paths(LaunchPaths picker) {
  state_->launch_paths = std::move(picker);
  return *this;
}

namespace {

// Runs in the first instance when a launch hands files over. Each file becomes a URI, the first
// window is raised if there is one, and the run handler gets an OpenFiles event even when no
// window exists.
void on_open(GApplication*, GFile** files, gint n, const gchar*, gpointer data) {
  auto* weak = static_cast<std::weak_ptr<AppImpl>*>(data);
  auto app = weak->lock();
  if (!app) return;
  std::vector<std::string> urls;
  for (gint i = 0; i < n; ++i) {
    char* uri = g_file_get_uri(files[i]);
    if (uri) urls.emplace_back(uri);
    g_free(uri);
  }
  if (auto* main = app->windows.empty() ? nullptr : app->windows.front().get()) gtk_window_present(main->window);
  RunEvent event(RunEvent::Kind::OpenFiles, std::nullopt, std::move(urls));
  if (app->run_handler) {
    AppHandle handle(app);
    app->run_handler(handle, event);
  }
}

// Raises the first window when a launch hands over no paths.
void on_activate(GApplication*, gpointer data) {
  auto* weak = static_cast<std::weak_ptr<AppImpl>*>(data);
  auto app = weak->lock();
  if (!app || app->windows.empty()) return;
  gtk_window_present(app->windows.front()->window);
}

// The automation driver gets the first window's existing view instead of a new one, or null when
// no window is left.
GtkWidget* on_automation_create_view(WebKitAutomationSession*, gpointer data) {
  auto* weak = static_cast<std::weak_ptr<AppImpl>*>(data);
  auto app = weak->lock();
  if (!app || app->windows.empty()) return nullptr;
  return GTK_WIDGET(app->windows.front()->view);
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  auto* weak = static_cast<std::weak_ptr<AppImpl>*>(data);
  auto app = weak->lock();
  if (!app) return;
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, app->config.product_name.c_str());
  unsigned major = 0, minor = 0, micro = 0;
  // Read as major.minor.micro with missing parts left at zero: "2.5" gives 2.5.0, and a text not
  // starting with a digit gives 0.0.0.
  std::sscanf(app->config.version.c_str(), "%u.%u.%u", &major, &minor, &micro);
  webkit_application_info_set_version(info, major, minor, micro);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_create_view), data);
}

void on_view_close(WebKitWebView*, gpointer data) {
  // Only connected under automation: the driver ends its session this way.
  auto* d = static_cast<WindowSignalData*>(data);
  auto app = d->app.lock();
  // The window is destroyed only while the application still lists it, so a close after the window
  // went does nothing.
  if (app && app->find(d->rec->window)) gtk_widget_destroy(GTK_WIDGET(d->rec->window));
}

// Appends a call to bridge_js with the configured bridge names as a JSON array: names a and b give
// the script followed by (["a","b"]);.
std::string bridge_script(const AppConfig& config) {
  nlohmann::json names = nlohmann::json::array();
  for (const auto& n : config.bridge_names) names.push_back(n);
  return std::string(bridge_js) + "(" + json_text(names) + ");";
}

void create_window(AppImpl& app, const WindowConfig& wc, const MenuResult& menu) {
  // The record joins app.windows before any widget exists. It sits behind a unique_ptr, so the rec
  // pointer held by signal handlers stays valid as the vector grows.
  auto rec_ptr = std::make_unique<WindowRec>();
  WindowRec* rec = rec_ptr.get();
  rec->label = wc.label;
  app.windows.push_back(std::move(rec_ptr));

  // Freed with the window through set_data_full; every signal connected below shares it.
  auto* signal_data = new WindowSignalData{app.weak_from_this(), rec};

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  rec->window = GTK_WINDOW(window);
  g_object_set_data_full(G_OBJECT(window), "hostkit-window", signal_data,
                         [](gpointer p) { delete static_cast<WindowSignalData*>(p); });
  gtk_window_set_title(rec->window, wc.title.c_str());
  gtk_window_set_default_size(rec->window, static_cast<int>(wc.width), static_cast<int>(wc.height));
  gtk_window_set_resizable(rec->window, wc.resizable);
  gtk_window_set_decorated(rec->window, wc.decorations);
  gtk_window_set_deletable(rec->window, wc.closable);
  gtk_window_set_keep_above(rec->window, wc.always_on_top);
  gtk_window_set_skip_taskbar_hint(rec->window, wc.skip_taskbar);
  gtk_window_set_accept_focus(rec->window, TRUE);
  gtk_window_set_focus_on_map(rec->window, wc.focus);
  // Hints are set only when some limit is given. An unset minimum counts as 0 and an unset maximum
  // as G_MAXSHORT, so min_width 400 alone gives a minimum of 400 by 0.
  if (wc.min_width || wc.min_height || wc.max_width || wc.max_height) {
    GdkGeometry geometry{};
    int mask = 0;
    if (wc.min_width || wc.min_height) {
      geometry.min_width = static_cast<int>(wc.min_width.value_or(0));
      geometry.min_height = static_cast<int>(wc.min_height.value_or(0));
      mask |= GDK_HINT_MIN_SIZE;
    }
    if (wc.max_width || wc.max_height) {
      geometry.max_width = static_cast<int>(wc.max_width.value_or(G_MAXSHORT));
      geometry.max_height = static_cast<int>(wc.max_height.value_or(G_MAXSHORT));
      mask |= GDK_HINT_MAX_SIZE;
    }
    gtk_window_set_geometry_hints(rec->window, nullptr, &geometry, static_cast<GdkWindowHints>(mask));
  }
  if (wc.center) gtk_window_set_position(rec->window, GTK_WIN_POS_CENTER);
  // The window is moved only when both x and y are given.
  if (wc.x && wc.y) gtk_window_move(rec->window, static_cast<int>(*wc.x), static_cast<int>(*wc.y));
  if (wc.maximized) gtk_window_maximize(rec->window);
  if (wc.fullscreen) gtk_window_fullscreen(rec->window);

  // The page and its bridge.
  rec->content = webkit_user_content_manager_new();
  std::string script = bridge_script(app.config);
  std::string pattern = app.origin() + "/*";
  const char* allow[] = {pattern.c_str(), nullptr};
  WebKitUserScript* user_script =
      webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
  webkit_user_content_manager_add_script(rec->content, user_script);
  webkit_user_script_unref(user_script);
  add_test_prelude(rec->content, allow);
  // hostkit carries bridge messages and hostkitBytes carries slice asks, both answered through
  // replies. hostkitKeys expects no reply, and hostkitTest exists only when a test script path is
  // set.
  webkit_user_content_manager_register_script_message_handler_with_reply(rec->content, "hostkit", nullptr);
  g_signal_connect(rec->content, "script-message-with-reply-received::hostkit", G_CALLBACK(on_bridge_message),
                   signal_data);
  webkit_user_content_manager_register_script_message_handler_with_reply(rec->content, "hostkitBytes", nullptr);
  g_signal_connect(rec->content, "script-message-with-reply-received::hostkitBytes", G_CALLBACK(on_read_ask),
                   signal_data);
  webkit_user_content_manager_register_script_message_handler(rec->content, "hostkitKeys");
  g_signal_connect(rec->content, "script-message-received::hostkitKeys", G_CALLBACK(on_text_focus), signal_data);
  if (!g_test_script_path.empty()) {
    webkit_user_content_manager_register_script_message_handler_with_reply(rec->content, "hostkitTest", nullptr);
    g_signal_connect(rec->content, "script-message-with-reply-received::hostkitTest", G_CALLBACK(on_test_message),
                     signal_data);
  }

  WebKitSettings* settings = webkit_settings_new();
  if (paints_in_software()) {
    // Without a GPU the compositor would run on a software OpenGL renderer: setting that up
    // costs about half a second before the first frame, and each frame is then composited on
    // the processor after being painted there. The page is painted directly instead, unless
    // WebKit's own switch asks for compositing (to compare the page's drawing both ways).
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  }
  // Only the presence of these variables counts, not their value.
  webkit_settings_set_enable_developer_extras(settings, g_getenv("HOSTKIT_DEVTOOLS") != nullptr);
  webkit_settings_set_enable_write_console_messages_to_stdout(settings, g_getenv("HOSTKIT_CONSOLE") != nullptr);
  // Pages may not open windows by script, and file URLs get no access to other files or origins.
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  webkit_settings_set_allow_file_access_from_file_urls(settings, FALSE);
  webkit_settings_set_allow_universal_access_from_file_urls(settings, FALSE);

  // Every window shares the one web context, with its scheme handler and storage.
  rec->view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", app.web_context,
                                           "user-content-manager", rec->content, "settings", settings,
                                           "is-controlled-by-automation", app.automation ? TRUE : FALSE, nullptr));
  g_object_unref(settings);
  g_object_unref(rec->content);  // the view keeps it
  g_signal_connect(rec->view, "load-changed", G_CALLBACK(on_load_changed), signal_data);
  g_signal_connect(rec->view, "decide-policy", G_CALLBACK(on_decide_policy), signal_data);
  g_signal_connect(rec->view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), signal_data);
  g_signal_connect(rec->view, "create", G_CALLBACK(on_create_view), signal_data);
  g_signal_connect(rec->view, "notify::title", G_CALLBACK(on_title_changed), signal_data);
  if (app.automation) g_signal_connect(rec->view, "close", G_CALLBACK(on_view_close), signal_data);

  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  // A menu bar is added only when the menu has submenus. The window holds its own reference to the
  // accelerator group, so ours is dropped.
  if (menu.menu && !menu.menu->submenus.empty()) {
    GtkAccelGroup* accel = gtk_accel_group_new();
    gtk_window_add_accel_group(rec->window, accel);
    rec->menu_bar = app.build_menu_bar(*menu.menu, accel, rec);
    gtk_box_pack_start(GTK_BOX(box), rec->menu_bar, FALSE, FALSE, 0);
    g_object_unref(accel);
  }
  gtk_box_pack_start(GTK_BOX(box), GTK_WIDGET(rec->view), TRUE, TRUE, 0);
  gtk_container_add(GTK_CONTAINER(window), box);

  g_signal_connect(window, "key-press-event", G_CALLBACK(on_key_press), signal_data);
  g_signal_connect(window, "delete-event", G_CALLBACK(on_delete), signal_data);
  g_signal_connect(window, "destroy", G_CALLBACK(on_destroy), signal_data);
  g_signal_connect(window, "configure-event", G_CALLBACK(on_configure), signal_data);

  // Leading slashes are stripped so the URL joins the origin with one slash. "/index.html" and
  // "index.html" both load origin/index.html, and an empty url loads origin/.
  std::string url = wc.url;
  while (!url.empty() && url.front() == '/') url.erase(0, 1);
  webkit_web_view_load_uri(rec->view, (app.origin() + "/" + url).c_str());
  gtk_widget_grab_focus(GTK_WIDGET(rec->view));
  // Hidden windows are still built and start loading.
  if (wc.visible) gtk_widget_show_all(window);
}

// Does nothing when no icon is configured, or when the asset is missing, fails to decompress or
// fails to decode as an image.
void set_default_icon(const AppImpl& app) {
  if (app.config.icon.empty()) return;
  const EmbeddedAsset* asset = app.assets.find(app.config.icon);
  if (!asset) return;
  auto bytes = decompress_asset(*asset);
  if (!bytes) return;
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
  // The loader is closed on either path before it is released.
  if (gdk_pixbuf_loader_write(loader, bytes->data(), bytes->size(), nullptr) &&
      gdk_pixbuf_loader_close(loader, nullptr)) {
    if (GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader)) gtk_window_set_default_icon(pixbuf);
  } else {
    gdk_pixbuf_loader_close(loader, nullptr);
  }
  g_object_unref(loader);
}

}  // namespace

// Any failure throws std::runtime_error, and a second instance exits instead of returning.
App Builder::build(Context context, int argc, char** argv) {
  mark_main_thread();
  auto impl = std::make_shared<AppImpl>();
  impl->config = std::move(context.config);
  impl->assets = context.assets;
  impl->registry = std::move(context.registry);
  impl->invoke_handler = state_->invoke;
  impl->command_names = state_->command_names;
  impl->menu_handler = state_->menu_event;
  impl->launch_paths = state_->launch_paths;
  // readlink writes no terminator, so its length is used. At most 4095 bytes are kept, and on
  // failure executable stays empty.
  char exe[4096];
  ssize_t exe_length = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (exe_length > 0) impl->executable.assign(exe, static_cast<std::size_t>(exe_length));
  // An --automation argument in any position turns automation on.
  for (int i = 0; i < argc; ++i) {
    impl->argv.emplace_back(argv[i]);
    if (std::string(argv[i]) == "--automation") impl->automation = true;
  }

  std::string error;
  impl->permissions = PermissionTable::build(impl->registry, context.grants, &error);
  if (!impl->permissions) throw std::runtime_error("invalid permission table: " + error);

  // Plugin ops are added after the core ones. A plugin op with a core name replaces the core op,
  // and a later plugin's op replaces an earlier one's.
  register_core_ops(*impl);
  for (auto& plugin : state_->plugins) {
    for (auto& [name, handler] : plugin.ops) impl->ops[name] = std::move(handler);
  }

  // One instance per user session: a later launch hands its paths over.
  GApplicationFlags flags = G_APPLICATION_HANDLES_OPEN;
  // Under automation each launch is an instance of its own instead of handing over to a running
  // one.
  if (impl->automation) flags = GApplicationFlags(flags | G_APPLICATION_NON_UNIQUE);
  impl->gapp = gtk_application_new(impl->config.identifier.c_str(), flags);
  // Freed only when the open handler is disconnected; the activate and automation-started handlers
  // use the same pointer.
  auto* weak = new std::weak_ptr<AppImpl>(impl);
  g_signal_connect_data(impl->gapp, "open", G_CALLBACK(on_open), weak,
                        [](gpointer p, GClosure*) { delete static_cast<std::weak_ptr<AppImpl>*>(p); },
                        GConnectFlags(0));
  g_signal_connect(impl->gapp, "activate", G_CALLBACK(on_activate), weak);
  // Registering runs GTK's start-up, which opens the display.
  skip_opengl_setup();
  GError* gerror = nullptr;
  const bool registered = g_application_register(G_APPLICATION(impl->gapp), nullptr, &gerror);
  if (!registered) {
    std::string why = gerror ? gerror->message : "unknown error";
    if (gerror) g_error_free(gerror);
    throw std::runtime_error("cannot register the application: " + why);
  }
  // Another instance holds the identifier. The paths chosen by launch_paths go to it as an open,
  // or as an activate when there are none, and this process exits.
  if (g_application_get_is_remote(G_APPLICATION(impl->gapp))) {
    std::vector<std::string> paths;
    if (impl->launch_paths) paths = impl->launch_paths(argc, argv);
    if (paths.empty()) {
      g_application_activate(G_APPLICATION(impl->gapp));
    } else {
      std::vector<GFile*> files;
      for (const auto& p : paths) files.push_back(g_file_new_for_path(p.c_str()));
      g_application_open(G_APPLICATION(impl->gapp), files.data(), static_cast<gint>(files.size()), "");
      for (auto* f : files) g_object_unref(f);
    }
    // Flushing the bus lets the message leave before exit ends the process.
    if (GDBusConnection* bus = g_application_get_dbus_connection(G_APPLICATION(impl->gapp))) {
      g_dbus_connection_flush_sync(bus, nullptr, nullptr);
    }
    std::exit(0);
  }
  // Keeps the application running until released, even with no window open.
  g_application_hold(G_APPLICATION(impl->gapp));

  // The web view's storage lives in the application's data folder, so that
  // local storage survives restarts. A folder that cannot be used is told
  // to the user before the web view would stumble over it (app_folders.h).
  AppFolders folders = prepare_app_folders(impl->config);
  impl->data_manager = webkit_website_data_manager_new("base-data-directory", folders.data.c_str(),
                                                       "base-cache-directory", folders.cache.c_str(), nullptr);
  impl->web_context = webkit_web_context_new_with_website_data_manager(impl->data_manager);
  // Web processes run sandboxed, and the document-viewer cache model keeps caching to a minimum.
  webkit_web_context_set_sandbox_enabled(impl->web_context, TRUE);
  webkit_web_context_set_cache_model(impl->web_context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  // serve_asset gets the AppImpl as a raw pointer with no release function. The scheme is then
  // treated as secure and CORS-enabled.
  webkit_web_context_register_uri_scheme(impl->web_context, impl->config.scheme.c_str(), serve_asset, impl.get(),
                                         nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(impl->web_context);
  webkit_security_manager_register_uri_scheme_as_secure(security, impl->config.scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, impl->config.scheme.c_str());
  if (impl->automation) {
    webkit_web_context_set_automation_allowed(impl->web_context, TRUE);
    g_signal_connect(impl->web_context, "automation-started", G_CALLBACK(on_automation_started), weak);
  }

  // Set before any window is made, so windows without an icon of their own use it.
  set_default_icon(*impl);
  AppHandle handle(impl);
  MenuResult menu;
  // The menu is built once and shared by every window; a builder that returns no menu fails the
  // build with its error text.
  if (state_->menu) {
    menu = state_->menu(handle);
    if (!menu.menu) throw std::runtime_error("cannot create the menu: " + menu.error);
  }
  if (impl->config.windows.empty()) throw std::runtime_error("the configuration holds no window");
  for (const auto& wc : impl->config.windows) create_window(*impl, wc, menu);

  App app(impl);
  // Setup runs once all windows exist, and any non-empty returned text is a failure.
  if (state_->setup) {
    std::string setup_error = state_->setup(app);
    if (!setup_error.empty()) throw std::runtime_error("setup failed: " + setup_error);
  }
  return app;
}

}  // namespace hostkit
