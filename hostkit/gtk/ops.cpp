// The framework's own operations (events, windows, web views, application)
// and three of its plugins (opener, dialogs, process control); the updater
// has a file of its own.
#include <gio/gio.h>

#include <cmath>
#include <variant>

#include "app_impl.h"
#include "op_args.h"
#include "print_dialog.h"
#include "replace_question.h"
#include "save_name.h"
#include "software_paint.h"
#include "url_check.h"

namespace hostkit {

namespace {

using Call = std::shared_ptr<OpCall>;
using json = nlohmann::json;

// Runs `body` with the arguments the reader found, or rejects the call with
// the reader's argument error.
template <class T, class Body>
void with_args(const Call& call, op_args::Read<T> read, Body body) {
  // The reader returns a variant that holds either the parsed T or an ArgError. On an error the
  // call is rejected and body never runs.
  if (auto* error = std::get_if<op_args::ArgError>(&read)) return call->reject(error->text);
  // read is a by-value parameter that is not used again, so its value is moved into body.
  body(std::get<T>(std::move(read)));
}

// call->window() is null when the window is gone before the operation runs. body runs only with a
// live window.
void with_window(const Call& call, const std::function<void(GtkWindow*)>& body) {
  GtkWindow* w = call->window();
  if (!w) return call->reject("the window is gone");
  body(w);
}

AppImpl& impl_of(AppImpl* app) { return *app; }

// ---- Events ----------------------------------------------------------------

void add_event_ops(AppImpl& app) {
  // The handlers capture the AppImpl by raw pointer and are stored in its own ops table, so they
  // rely on app outliving that table.
  AppImpl* self = &app;
  app.ops["plugin:event|listen"] = [self](Call call) {
    with_args(call, op_args::listener(call->name(), call->args()), [&](op_args::Listener l) {
      // When no record matches the caller's label, the listener is not stored, but the id is still
      // resolved.
      auto* rec = self->find(call->window_label());
      if (rec) rec->listeners[l.event].insert(l.id);
      // The id is resolved before any queued events are delivered to this listener.
      call->resolve(l.id);
      // Events that waited for a listener go to this one.
      auto waiting = self->queued.find(l.event);
      if (rec && waiting != self->queued.end()) {
        // The queued payloads are taken out and erased before delivery. Each one is delivered
        // once, to the first window that listens for that event. With no record the queue is left
        // untouched.
        auto payloads = std::move(waiting->second);
        self->queued.erase(waiting);
        for (const auto& p : payloads) self->emit_now(l.event, p, rec);
      }
    });
  };
  app.ops["plugin:event|unlisten"] = [self](Call call) {
    with_args(call, op_args::listener(call->name(), call->args()), [&](op_args::Listener l) {
      if (auto* rec = self->find(call->window_label())) {
        auto it = rec->listeners.find(l.event);
        if (it != rec->listeners.end()) {
          // Erasing an unknown id does nothing and the call still resolves. An event whose set
          // becomes empty is removed, so listeners keeps only events that have at least one id.
          it->second.erase(l.id);
          if (it->second.empty()) rec->listeners.erase(it);
        }
      }
      call->resolve(nullptr);
    });
  };
  app.ops["plugin:event|emit"] = [self](Call call) {
    // The flag tells the emit reader whether to read a target label. Only emit_to uses e.target.
    with_args(call, op_args::emit(call->name(), call->args(), false), [&](op_args::Emit e) {
      // The payload is turned into JSON text before it is emitted. No window record is passed
      // here, unlike emit_to.
      self->emit_now(e.event, json_text(e.payload));
      call->resolve(nullptr);
    });
  };
  app.ops["plugin:event|emit_to"] = [self](Call call) {
    with_args(call, op_args::emit(call->name(), call->args(), true), [&](op_args::Emit e) {
      // An unknown target label emits nothing, but the call still resolves.
      if (auto* rec = self->find(e.target)) self->emit_now(e.event, json_text(e.payload), rec);
      call->resolve(nullptr);
    });
  };
}

// ---- Windows ---------------------------------------------------------------

void add_window_ops(AppImpl& app) {
  AppImpl* self = &app;
  auto& ops = app.ops;
  // GTK reports logical pixels, and the integer scale factor turns them into physical ones. For
  // example, 800x600 at scale 2 is reported as 1600x1200.
  auto scale_of = [](GtkWindow* w) { return gtk_widget_get_scale_factor(GTK_WIDGET(w)); };

  ops["plugin:window|inner_size"] = [scale_of](Call call) {
    with_window(call, [&](GtkWindow* w) {
      int width = 0, height = 0;
      // Returns the window's client size, without the frame that outer_size measures.
      gtk_window_get_size(w, &width, &height);
      int s = scale_of(w);
      call->resolve({{"width", width * s}, {"height", height * s}});
    });
  };
  ops["plugin:window|outer_size"] = [scale_of](Call call) {
    with_window(call, [&](GtkWindow* w) {
      GdkRectangle r{0, 0, 0, 0};
      // The frame extents include the decorations. Without a GdkWindow the rectangle stays zero,
      // so the result is 0x0.
      if (GdkWindow* g = gtk_widget_get_window(GTK_WIDGET(w))) gdk_window_get_frame_extents(g, &r);
      int s = scale_of(w);
      call->resolve({{"width", r.width * s}, {"height", r.height * s}});
    });
  };
  ops["plugin:window|outer_position"] = [scale_of](Call call) {
    with_window(call, [&](GtkWindow* w) {
      GdkRectangle r{0, 0, 0, 0};
      if (GdkWindow* g = gtk_widget_get_window(GTK_WIDGET(w))) gdk_window_get_frame_extents(g, &r);
      int s = scale_of(w);
      call->resolve({{"x", r.x * s}, {"y", r.y * s}});
    });
  };
  ops["plugin:window|inner_position"] = [scale_of](Call call) {
    with_window(call, [&](GtkWindow* w) {
      int x = 0, y = 0;
      // This is the client area's origin in root coordinates. It stays 0,0 when the window has no
      // GdkWindow.
      if (GdkWindow* g = gtk_widget_get_window(GTK_WIDGET(w))) gdk_window_get_origin(g, &x, &y);
      int s = scale_of(w);
      call->resolve({{"x", x * s}, {"y", y * s}});
    });
  };
  ops["plugin:window|scale_factor"] = [scale_of](Call call) {
    // The integer factor is resolved as a double.
    with_window(call, [&](GtkWindow* w) { call->resolve(static_cast<double>(scale_of(w))); });
  };
  ops["plugin:window|is_maximized"] = [](Call call) {
    with_window(call, [&](GtkWindow* w) { call->resolve(static_cast<bool>(gtk_window_is_maximized(w))); });
  };
  ops["plugin:window|is_visible"] = [](Call call) {
    with_window(call, [&](GtkWindow* w) { call->resolve(static_cast<bool>(gtk_widget_get_visible(GTK_WIDGET(w)))); });
  };
  ops["plugin:window|is_focused"] = [](Call call) {
    with_window(call, [&](GtkWindow* w) { call->resolve(static_cast<bool>(gtk_window_is_active(w))); });
  };
  ops["plugin:window|is_resizable"] = [](Call call) {
    with_window(call, [&](GtkWindow* w) { call->resolve(static_cast<bool>(gtk_window_get_resizable(w))); });
  };
  ops["plugin:window|is_decorated"] = [](Call call) {
    with_window(call, [&](GtkWindow* w) { call->resolve(static_cast<bool>(gtk_window_get_decorated(w))); });
  };
  ops["plugin:window|title"] = [](Call call) {
    with_window(call, [&](GtkWindow* w) {
      const char* t = gtk_window_get_title(w);
      call->resolve(t ? t : "");
    });
  };
  ops["plugin:window|destroy"] = [](Call call) {
    with_window(call, [&](GtkWindow* w) {
      call->resolve(nullptr);
      // Destruction is deferred to an idle callback, so the resolve and the current handler finish
      // before the widget goes. The reference taken below keeps the pointer valid until the
      // callback runs, and it is dropped right after destroy.
      g_idle_add(
          [](gpointer p) -> gboolean {
            auto* ref = static_cast<GtkWidget*>(p);
            gtk_widget_destroy(ref);
            g_object_unref(ref);
            return G_SOURCE_REMOVE;
          },
          g_object_ref(w));
    });
  };
  ops["plugin:window|close"] = [](Call call) {
    with_window(call, [&](GtkWindow* w) {
      call->resolve(nullptr);
      // Unlike destroy, this asks for the window to close the way its close button would, so
      // handlers of that request still run.
      gtk_window_close(w);
    });
  };
  ops["plugin:window|set_title"] = [](Call call) {
    with_window(call, [&](GtkWindow* w) {
      with_args(call, op_args::title(call->name(), call->args()), [&](const std::string& title) {
        gtk_window_set_title(w, title.c_str());
        call->resolve(nullptr);
      });
    });
  };
  // Sizes and positions arrive in logical pixels, or in physical ones.
  auto logical = [](const op_args::Pair& p, GtkWindow* w) {
    // Only physical values are divided by the scale. For example, width 1600 at scale 2 becomes
    // 800 logical pixels, and logical values pass through unchanged.
    const double scale = p.physical ? gtk_widget_get_scale_factor(GTK_WIDGET(w)) : 1;
    return std::make_pair(p.a / scale, p.b / scale);
  };
  ops["plugin:window|set_size"] = [logical](Call call) {
    with_window(call, [&](GtkWindow* w) {
      with_args(call, op_args::pair(call->name(), call->args(), "width", "height"), [&](op_args::Pair p) {
        auto [width, height] = logical(p, w);
        // The bounds are checked in doubles before rounding, so the int casts stay in range. For
        // example, a physical width of 1 at scale 2 gives 0.5 and is rejected.
        if (width < 1 || height < 1 || width > G_MAXSHORT || height > G_MAXSHORT)
          return call->reject("set_size needs a width and a height from 1 to 32767");
        gtk_window_resize(w, static_cast<int>(std::lround(width)), static_cast<int>(std::lround(height)));
        call->resolve(nullptr);
      });
    });
  };
  ops["plugin:window|set_position"] = [logical](Call call) {
    with_window(call, [&](GtkWindow* w) {
      with_args(call, op_args::pair(call->name(), call->args(), "x", "y"), [&](op_args::Pair p) {
        auto [x, y] = logical(p, w);
        if (std::fabs(x) > G_MAXSHORT || std::fabs(y) > G_MAXSHORT)
          return call->reject("set_position needs x and y from -32767 to 32767");
        // lround rounds halves away from zero: 100.5 becomes 101 and -100.5 becomes -101.
        gtk_window_move(w, static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y)));
        call->resolve(nullptr);
      });
    });
  };
  ops["plugin:window|start_dragging"] = [](Call call) {
    with_window(call, [&](GtkWindow* w) {
      GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(w));
      GdkSeat* seat = display ? gdk_display_get_default_seat(display) : nullptr;
      GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
      int x = 0, y = 0;
      // Without a pointer device the drag starts from 0,0. The move drag is started with the
      // primary button at the current time.
      if (pointer) gdk_device_get_position(pointer, nullptr, &x, &y);
      gtk_window_begin_move_drag(w, GDK_BUTTON_PRIMARY, x, y, GDK_CURRENT_TIME);
      call->resolve(nullptr);
    });
  };
  // The GTK variant of the window's chrome (menu bar, menus, native dialogs): "dark" or
  // "light" as the page's appearance resolves, or the desktop's own for null. GTK holds
  // one choice for the whole application; WebKit derives the page's colour scheme from
  // the same setting, so under null the page follows the desktop again.
  ops["plugin:window|set_theme"] = [](Call call) {
    with_window(call, [&](GtkWindow* w) {
      with_args(call, op_args::theme(call->name(), call->args()), [&](const std::optional<std::string>& theme) {
        GtkSettings* settings = gtk_widget_get_settings(GTK_WIDGET(w));
        // "dark" sets the preference to true, and any other string sets it to false. Resetting the
        // property lets the desktop's default apply again.
        if (theme) g_object_set(settings, "gtk-application-prefer-dark-theme", *theme == "dark", nullptr);
        else gtk_settings_reset_property(settings, "gtk-application-prefer-dark-theme");
        call->resolve(nullptr);
      });
    });
  };
  ops["plugin:window|toggle_maximize"] = [](Call call) {
    with_window(call, [&](GtkWindow* w) {
      if (gtk_window_is_maximized(w)) gtk_window_unmaximize(w);
      else gtk_window_maximize(w);
      call->resolve(nullptr);
    });
  };
  // Registers a handler under "plugin:window|" plus name that runs fn on the live window and
  // resolves with null. Only the function pointer is copied into the handler. ops is captured by
  // reference during registration only.
  auto simple = [&](const char* name, void (*fn)(GtkWindow*)) {
    ops[std::string("plugin:window|") + name] = [fn](Call call) {
      with_window(call, [&](GtkWindow* w) {
        fn(w);
        call->resolve(nullptr);
      });
    };
  };
  simple("minimize", gtk_window_iconify);
  simple("unminimize", gtk_window_deiconify);
  simple("maximize", gtk_window_maximize);
  simple("unmaximize", gtk_window_unmaximize);
  // Lambdas without captures convert to the plain function pointer that simple expects.
  simple("show", [](GtkWindow* w) { gtk_widget_show(GTK_WIDGET(w)); });
  simple("hide", [](GtkWindow* w) { gtk_widget_hide(GTK_WIDGET(w)); });
  simple("set_focus", gtk_window_present);
  simple("center", [](GtkWindow* w) {
    int width = 0, height = 0;
    gtk_window_get_size(w, &width, &height);
    GdkRectangle area{0, 0, 0, 0};
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(w));
    GdkMonitor* monitor = display ? gdk_display_get_primary_monitor(display) : nullptr;
    // The primary monitor may be unset, so the first monitor is used instead. For example, a work
    // area of 0,0,1920x1080 with an 800x600 window moves it to 560,240.
    if (!monitor && display) monitor = gdk_display_get_monitor(display, 0);
    if (monitor) gdk_monitor_get_workarea(monitor, &area);
    gtk_window_move(w, area.x + (area.width - width) / 2, area.y + (area.height - height) / 2);
  });
  // Registers a handler that reads one boolean and passes it to fn. fallback is handed to the flag
  // reader with the arguments.
  auto setter = [&](const char* name, bool fallback, void (*fn)(GtkWindow*, gboolean)) {
    ops[std::string("plugin:window|") + name] = [fallback, fn](Call call) {
      with_window(call, [&](GtkWindow* w) {
        with_args(call, op_args::flag(call->name(), call->args(), fallback), [&](bool value) {
          fn(w, value);
          call->resolve(nullptr);
        });
      });
    };
  };
  // Adapts the two fullscreen calls to the single setter signature.
  setter("set_fullscreen", false, [](GtkWindow* w, gboolean on) {
    if (on) gtk_window_fullscreen(w);
    else gtk_window_unfullscreen(w);
  });
  setter("set_resizable", true, gtk_window_set_resizable);
  setter("set_decorations", true, gtk_window_set_decorated);
  setter("set_always_on_top", false, gtk_window_set_keep_above);
  (void)self;
}

// ---- Web views and the application -------------------------------------------

// What the print dialog opens with: the paper turned as asked (WebKit lays the
// page out on the dialog's paper and does not turn it by the page's own page
// rule), and, for printing to a file, a PDF of the asked name in the asked
// folder, or in the user's home rather than the folder the process was
// started from.
void initial_print_setup(const op_args::Print& request, GtkPrintSettings** settings, GtkPageSetup** setup) {
  *setup = nullptr;
  // The page setup is created only when an orientation was asked for. Otherwise it stays null.
  if (request.orientation) {
    *setup = gtk_page_setup_new();
    // Any orientation other than "landscape" means portrait.
    gtk_page_setup_set_orientation(*setup, *request.orientation == "landscape" ? GTK_PAGE_ORIENTATION_LANDSCAPE
                                                                               : GTK_PAGE_ORIENTATION_PORTRAIT);
  }
  std::string folder = g_get_home_dir();
  std::string name = "Diagram";
  if (const auto& def = request.default_path; def && !def->empty() && def->find('\0') == std::string::npos) {
    char* dir = g_path_get_dirname(def->c_str());
    char* base = g_path_get_basename(def->c_str());
    // The folder is used only when the path has a slash and its dirname is absolute and is an
    // existing directory. For "report.pdf" the dirname is ".", so the folder stays home while the
    // name becomes "report".
    if (def->find('/') != std::string::npos && g_path_is_absolute(dir) && g_file_test(dir, G_FILE_TEST_IS_DIR))
      folder = dir;
    name = base;
    g_free(dir);
    g_free(base);
  }
  // The printer adds the extension of its format.
  if (name.size() > 4 && g_ascii_strcasecmp(name.c_str() + name.size() - 4, ".pdf") == 0) name.resize(name.size() - 4);
  *settings = gtk_print_settings_new();
  // The settings are always created, and the caller must release them.
  gtk_print_settings_set(*settings, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
  gtk_print_settings_set(*settings, GTK_PRINT_SETTINGS_OUTPUT_DIR, folder.c_str());
  gtk_print_settings_set(*settings, GTK_PRINT_SETTINGS_OUTPUT_BASENAME, name.c_str());
}

void add_webview_ops(AppImpl& app) {
  AppImpl* self = &app;
  // This resolves null when there is no web view or it has no URI.
  app.ops["plugin:webview|url"] = [](Call call) {
    WebKitWebView* v = call->webview();
    const char* uri = v ? webkit_web_view_get_uri(v) : nullptr;
    call->resolve(uri ? json(uri) : json(nullptr));
  };
  app.ops["plugin:webview|print"] = [](Call call) {
    auto read = op_args::print(call->name(), call->args());
    // Bad arguments are rejected right away, before the idle callback is queued.
    if (auto* error = std::get_if<op_args::ArgError>(&read)) return call->reject(error->text);
    // The print dialog runs its own loop; start it after this message.
    struct Job {
      Call call;
      op_args::Print request;
    };
    // The Job owns a reference to the call and the parsed request. The unique_ptr in the callback
    // frees it on every return path.
    g_idle_add(
        [](gpointer p) -> gboolean {
          std::unique_ptr<Job> job(static_cast<Job*>(p));
          const Call& c = job->call;
          WebKitWebView* view = c->webview();
          GtkWindow* window = c->window();
          if (!view) {
            c->reject("the web view is gone");
            return G_SOURCE_REMOVE;
          }
          GtkPrintSettings* settings = nullptr;
          GtkPageSetup* setup = nullptr;
          initial_print_setup(job->request, &settings, &setup);
          // A false return is treated as the user cancelling: the call resolves with null instead
          // of rejecting. The settings and setup are passed by address, so the dialog can replace
          // them.
          if (!run_print_dialog(window, &settings, &setup)) {
            g_object_unref(settings);
            if (setup) g_object_unref(setup);
            c->resolve(nullptr);
            return G_SOURCE_REMOVE;
          }
          // The dialog ran its own loop, in which the window may have gone.
          view = c->webview();
          if (!view) {
            g_object_unref(settings);
            g_object_unref(setup);
            c->reject("the web view is gone");
            return G_SOURCE_REMOVE;
          }
          // Answered once WebKit has finished printing, with its failure if any.
          WebKitPrintOperation* op = webkit_print_operation_new(view);
          webkit_print_operation_set_print_settings(op, settings);
          webkit_print_operation_set_page_setup(op, setup);
          g_object_unref(settings);
          g_object_unref(setup);
          struct Printing {
            Call call;
            std::string error;
          };
          // Printing carries the call and the first error from "failed" until "finished" answers.
          // An empty error means success.
          auto* printing = new Printing{c, ""};
          g_signal_connect(op, "failed", G_CALLBACK(+[](WebKitPrintOperation*, GError* e, gpointer d) {
                             static_cast<Printing*>(d)->error = e ? e->message : "printing failed";
                           }),
                           printing);
          // WebKit may report a failure's end twice: the first report answers.
          g_signal_connect(op, "finished", G_CALLBACK(+[](WebKitPrintOperation* o, gpointer d) {
                             // Both handlers share the same data pointer, so this disconnects them
                             // together on the first "finished". A second "finished" then never
                             // reaches the freed Printing.
                             g_signal_handlers_disconnect_by_data(o, d);
                             std::unique_ptr<Printing> done(static_cast<Printing*>(d));
                             if (done->error.empty()) done->call->resolve(nullptr);
                             else done->call->reject(done->error);
                             // Drops the reference from webkit_print_operation_new.
                             g_object_unref(o);
                           }),
                           printing);
          // Printing runs with the settings chosen in the dialog, without showing WebKit's own
          // dialog.
          webkit_print_operation_print(op);
          return G_SOURCE_REMOVE;
        },
        new Job{call, std::get<op_args::Print>(std::move(read))});
  };
  // Returns a handler that rejects every call, for example with "creating web views is not
  // supported".
  auto refuse = [](const char* what) {
    return [what](Call call) { call->reject(std::string(what) + " is not supported"); };
  };
  app.ops["plugin:webview|create_webview"] = refuse("creating web views");
  app.ops["plugin:webview|webview_close"] = refuse("closing web views");
  app.ops["plugin:webview|set_webview_zoom"] = [](Call call) {
    with_args(call, op_args::number(call->name(), call->args()), [&](double zoom) {
      WebKitWebView* v = call->webview();
      // A missing web view and a zoom of 0 or below get the same rejection. 1.0 is normal size and
      // 2.0 is double.
      if (!v || zoom <= 0) return call->reject("set_webview_zoom needs a positive value");
      webkit_web_view_set_zoom_level(v, zoom);
      call->resolve(nullptr);
    });
  };
  app.ops["plugin:webview|clear_all_browsing_data"] = [self](Call call) {
    auto* held = new Call(call);
    // Clears every kind of website data. A timespan of 0 means data of any age.
    webkit_website_data_manager_clear(
        self->data_manager, WEBKIT_WEBSITE_DATA_ALL, 0, nullptr,
        [](GObject* o, GAsyncResult* r, gpointer p) {
          std::unique_ptr<Call> c(static_cast<Call*>(p));
          GError* e = nullptr;
          webkit_website_data_manager_clear_finish(WEBKIT_WEBSITE_DATA_MANAGER(o), r, &e);
          if (e) {
            (*c)->reject(e->message);
            g_error_free(e);
          } else {
            (*c)->resolve(nullptr);
          }
        },
        held);
  };
  // These resolve with the configured strings as they are stored.
  app.ops["plugin:app|version"] = [self](Call call) { call->resolve(self->config.version); };
  app.ops["plugin:app|name"] = [self](Call call) { call->resolve(self->config.product_name); };
  app.ops["plugin:app|identifier"] = [self](Call call) { call->resolve(self->config.identifier); };
}

// ---- Dialogs -------------------------------------------------------------------

// The extensions of each filter that a file dialog offers.
using OfferedFilters = std::vector<std::pair<GtkFileFilter*, std::vector<std::string>>>;

// Creates one GtkFileFilter per requested filter and adds it to the chooser. The result pairs each
// filter pointer with its extensions so the chosen filter can be matched later. It does not take
// its own references.
OfferedFilters add_filters(GtkFileChooser* chooser, const std::vector<op_args::Filter>& filters) {
  OfferedFilters offered;
  for (const auto& f : filters) {
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, f.name.c_str());
    for (const auto& ext : f.extensions) {
      // "*" stays a bare pattern that matches every file.
      if (ext == "*") {
        gtk_file_filter_add_pattern(filter, "*");
      } else {
        // Case-insensitive pattern: "*.[tT][qQ]..."
        std::string pattern = "*.";
        // Each letter becomes a two-case bracket, so "tq" gives "*.[tT][qQ]". Glob characters are
        // bracketed to match literally, so "a*b" gives "*.[aA][*][bB]".
        for (unsigned char ch : ext) {
          if (g_ascii_isalpha(ch)) {
            pattern += '[';
            pattern += static_cast<char>(g_ascii_tolower(ch));
            pattern += static_cast<char>(g_ascii_toupper(ch));
            pattern += ']';
          } else if (ch == '*' || ch == '?' || ch == '[') {
            pattern += '[';
            pattern += static_cast<char>(ch);
            pattern += ']';
          } else {
            pattern += static_cast<char>(ch);
          }
        }
        gtk_file_filter_add_pattern(filter, pattern.c_str());
      }
    }
    gtk_file_chooser_add_filter(chooser, filter);
    offered.emplace_back(filter, f.extensions);
  }
  return offered;
}

// Holds the state of one file dialog from showing to answering. It owns the dialog's initial
// reference and releases it in finish_chooser. multiple and save decide the answer's shape and
// path.
struct DialogJob {
  Call call;
  GtkFileChooserNative* dialog;  // held
  bool multiple = false;
  bool save = false;
  OfferedFilters filters;
};

void finish_chooser(DialogJob* job, const json& answer) {
  // Takes ownership of the job, answers the call, then releases the dialog. The job is deleted
  // when done goes out of scope.
  std::unique_ptr<DialogJob> done(job);
  done->call->resolve(answer);
  g_object_unref(done->dialog);
}

// The extensions of the filter chosen in a save dialog (its only one when it
// reports none).
std::vector<std::string> chosen_extensions(const DialogJob& job) {
  // Matched by pointer against the filters that add_filters created.
  GtkFileFilter* chosen = gtk_file_chooser_get_filter(GTK_FILE_CHOOSER(job.dialog));
  for (const auto& [filter, extensions] : job.filters) {
    if (filter == chosen) return extensions;
  }
  // When nothing matches and exactly one filter was offered, its extensions are used. With none or
  // several offered, the list is empty.
  if (job.filters.size() == 1) return job.filters.front().second;
  return {};
}

// A save dialog's path gets the chosen filter's extension when the typed name
// lacks it. GTK's dialog asked about replacing the file of the typed name
// only; a file of the final name is asked about here, and "Cancel" returns
// to the dialog with the name as typed.
void finish_save(DialogJob* job, const std::string& typed) {
  const std::string path = with_filter_extension(typed, chosen_extensions(*job));
  // When no extension was added, GTK's own overwrite question already covered the name. When the
  // final path does not exist, there is nothing to ask.
  if (path == typed || !g_file_test(path.c_str(), G_FILE_TEST_EXISTS)) return finish_chooser(job, path);
  // The job stays alive across the question. On "Cancel" it is not freed, so the dialog's next
  // response uses the same job.
  ask_replace(job->call->window(), path, [job, path, typed](bool replace) {
    if (replace) return finish_chooser(job, path);
    char* dir = g_path_get_dirname(typed.c_str());
    char* name = g_filename_display_basename(typed.c_str());
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(job->dialog);
    gtk_file_chooser_set_current_folder(chooser, dir);
    gtk_file_chooser_set_current_name(chooser, name);
    g_free(dir);
    g_free(name);
    // Showing the same dialog again means on_chooser_response fires once more with this job.
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(job->dialog));
  });
}

void on_chooser_response(GtkNativeDialog*, gint response, gpointer data) {
  auto* job = static_cast<DialogJob*>(data);
  json answer = nullptr;
  // Any response other than accept, such as cancel or closing the dialog, answers null.
  if (response == GTK_RESPONSE_ACCEPT) {
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(job->dialog);
    if (job->multiple) {
      answer = json::array();
      GSList* files = gtk_file_chooser_get_filenames(chooser);
      for (GSList* l = files; l; l = l->next) {
        // Each filename is copied into the JSON array before it is freed.
        answer.push_back(static_cast<char*>(l->data));
        g_free(l->data);
      }
      g_slist_free(files);
    } else if (char* name = gtk_file_chooser_get_filename(chooser)) {
      answer = name;
      g_free(name);
    }
  }
  // Only an accepted single save path goes through the extension check. Everything else is
  // answered directly.
  if (job->save && answer.is_string()) return finish_save(job, answer.get<std::string>());
  finish_chooser(job, answer);
}

void run_chooser(Call call, bool save) {
  auto read = op_args::file_dialog(call->name(), call->args());
  if (auto* error = std::get_if<op_args::ArgError>(&read)) return call->reject(error->text);
  const op_args::FileDialog& opts = std::get<op_args::FileDialog>(read);
  // Picking folders or several files applies only to open dialogs. Save ignores both options.
  bool directory = !save && opts.directory;
  bool multiple = !save && opts.multiple;
  GtkFileChooserAction action = save ? GTK_FILE_CHOOSER_ACTION_SAVE
                                     : (directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN);
  const auto& title = opts.title;
  GtkFileChooserNative* dialog = gtk_file_chooser_native_new(title ? title->c_str() : (save ? "Save" : "Open"),
                                                             call->window(), action, save ? "_Save" : "_Open",
                                                             "_Cancel");
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
  gtk_file_chooser_set_select_multiple(chooser, multiple);
  // GTK asks before replacing a file of the typed name. finish_save covers the name once the
  // extension is added.
  if (save) gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  OfferedFilters offered;
  // Folder pickers get no file filters, so offered stays empty.
  if (!directory) offered = add_filters(chooser, opts.filters);
  bool in_folder = false;
  // An existing directory becomes the start folder. Otherwise the parent folder is used when it
  // exists, and save gets the name while open selects an existing file. For example, save with
  // "/tmp/out.txt" starts in /tmp named "out.txt", and "out.txt" alone only sets the name.
  if (const auto& def = opts.default_path; def && !def->empty() && def->find('\0') == std::string::npos) {
    char* dir = g_path_get_dirname(def->c_str());
    char* base = g_path_get_basename(def->c_str());
    bool has_dir = def->find('/') != std::string::npos;
    if (has_dir && g_file_test(def->c_str(), G_FILE_TEST_IS_DIR)) {
      // This returns false on failure, which leaves in_folder false so the home fallback applies.
      in_folder = gtk_file_chooser_set_current_folder(chooser, def->c_str());
    } else {
      if (has_dir && g_file_test(dir, G_FILE_TEST_IS_DIR)) in_folder = gtk_file_chooser_set_current_folder(chooser, dir);
      if (save) gtk_file_chooser_set_current_name(chooser, base);
      else if (has_dir && g_file_test(def->c_str(), G_FILE_TEST_EXISTS)) in_folder = gtk_file_chooser_set_filename(chooser, def->c_str());
    }
    g_free(dir);
    g_free(base);
  }
  // Without a folder of the caller's (or when that folder is gone), the dialog starts in the
  // user's home, not in whatever folder the process was started from.
  if (!in_folder) gtk_file_chooser_set_current_folder(chooser, g_get_home_dir());
  // The job takes the dialog's initial reference and the filter list. Both live until
  // finish_chooser.
  auto* job = new DialogJob{call, dialog, multiple, save, std::move(offered)};
  g_signal_connect(dialog, "response", G_CALLBACK(on_chooser_response), job);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

void run_message(Call call, GtkButtonsType buttons) {
  auto read = op_args::message_dialog(call->name(), call->args());
  if (auto* error = std::get_if<op_args::ArgError>(&read)) return call->reject(error->text);
  const op_args::MessageDialog& opts = std::get<op_args::MessageDialog>(read);
  const std::string& kind = opts.kind;
  // "error" and "warning" map to their message types, and anything else is treated as info.
  GtkMessageType type = kind == "error" ? GTK_MESSAGE_ERROR : kind == "warning" ? GTK_MESSAGE_WARNING : GTK_MESSAGE_INFO;
  // An info message that asks for a choice gets the question type instead.
  if (buttons != GTK_BUTTONS_OK && kind == "info") type = GTK_MESSAGE_QUESTION;
  // The "%s" format keeps the message from being read as a printf format string.
  GtkWidget* dialog = gtk_message_dialog_new(call->window(), GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT), type,
                                             buttons, "%s", opts.message.c_str());
  if (opts.title) gtk_window_set_title(GTK_WINDOW(dialog), opts.title->c_str());
  auto* held = new Call(call);
  g_signal_connect(dialog, "response", G_CALLBACK(+[](GtkDialog* d, gint response, gpointer p) {
                     std::unique_ptr<Call> c(static_cast<Call*>(p));
                     (*c)->resolve(response == GTK_RESPONSE_OK || response == GTK_RESPONSE_YES);
                     // The dialog is destroyed after the call is answered.
                     gtk_widget_destroy(GTK_WIDGET(d));
                   }),
                   held);
  gtk_widget_show(dialog);
}

// ---- Opener --------------------------------------------------------------------

void launch_uri(Call call, const std::string& uri) {
  // A heap copy of the call stays alive until the launch callback, which frees it through a
  // unique_ptr.
  auto* held = new Call(call);
  GdkAppLaunchContext* context = gdk_display_get_app_launch_context(gdk_display_get_default());
  keep_opengl_switches_from(G_APP_LAUNCH_CONTEXT(context));
  g_app_info_launch_default_for_uri_async(
      uri.c_str(), G_APP_LAUNCH_CONTEXT(context), nullptr,
      [](GObject*, GAsyncResult* result, gpointer p) {
        std::unique_ptr<Call> c(static_cast<Call*>(p));
        GError* e = nullptr;
        // The callback answers with null on success, or rejects with GLib's message, or "cannot
        // open" when no error was set.
        if (g_app_info_launch_default_for_uri_finish(result, &e)) {
          (*c)->resolve(nullptr);
        } else {
          (*c)->reject(e ? e->message : "cannot open");
          if (e) g_error_free(e);
        }
      },
      held);
  // Releases only this function's reference to the launch context after the launch has been
  // started.
  g_object_unref(context);
}

}  // namespace

// Registers the event, window and web view operations in app's ops table. The opener, dialog and
// process plugins are built by their own functions.
void register_core_ops(AppImpl& app) {
  add_event_ops(app);
  add_window_ops(app);
  add_webview_ops(app);
  (void)impl_of;
}

namespace plugins {

Plugin opener() {
  Plugin p{"opener", {}};
  p.ops.emplace_back("plugin:opener|open_url", [](Call call) {
    with_args(call, op_args::text(call->name(), call->args(), "url"), [&](const std::string& url) {
      // The URL is launched only when openable_url returns a value. The scope check runs through
      // the call's url_in_scope.
      auto checked = openable_url(url, [&](const std::string& u) { return call->url_in_scope(u); });
      if (!checked) return call->reject("Not allowed to open url " + url);
      launch_uri(call, *checked);
    });
  });
  // A path that is absolute and holds no NUL character (which would cut it short).
  auto absolute = [](const std::string& path) {
    // Rejects relative paths and paths with an embedded NUL that c_str() would cut short.
    return g_path_is_absolute(path.c_str()) && path.find('\0') == std::string::npos;
  };
  p.ops.emplace_back("plugin:opener|open_path", [absolute](Call call) {
    auto read = op_args::text(call->name(), call->args(), "path");
    if (auto* error = std::get_if<op_args::ArgError>(&read)) return call->reject(error->text);
    const auto* path = &std::get<std::string>(read);
    if (!absolute(*path)) return call->reject("open_path needs an absolute path");
    // A path that cannot become a file URI is rejected before anything is launched.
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
    // A missing item is rejected before any D-Bus call.
    if (!g_file_test(path->c_str(), G_FILE_TEST_EXISTS)) return call->reject("no such file: " + *path);
    char* uri = g_filename_to_uri(path->c_str(), nullptr, nullptr);
    std::string item = uri ? uri : "";
    g_free(uri);
    // Ask the file manager to show the item selected; without one, open the folder.
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    bool shown = false;
    if (bus) {
      const char* items[] = {item.c_str(), nullptr};
      // Asks a running file manager to show the item, waiting at most 3000 ms. NO_AUTO_START keeps
      // the bus from starting one.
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
    // Any reply counts as shown. Otherwise the parent folder of the item is opened.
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

// Maps each dialog operation to a chooser or message runner. "ask" uses Yes/No and "confirm" uses
// OK/Cancel, and both resolve true for the affirmative button.
Plugin dialog() {
  Plugin p{"dialog", {}};
  p.ops.emplace_back("plugin:dialog|open", [](Call call) { run_chooser(call, false); });
  p.ops.emplace_back("plugin:dialog|save", [](Call call) { run_chooser(call, true); });
  p.ops.emplace_back("plugin:dialog|message", [](Call call) { run_message(call, GTK_BUTTONS_OK); });
  p.ops.emplace_back("plugin:dialog|ask", [](Call call) { run_message(call, GTK_BUTTONS_YES_NO); });
  p.ops.emplace_back("plugin:dialog|confirm", [](Call call) { run_message(call, GTK_BUTTONS_OK_CANCEL); });
  return p;
}

Plugin process() {
  Plugin p{"process", {}};
  p.ops.emplace_back("plugin:process|exit", [](Call call) {
    with_args(call, op_args::exit_code(call->name(), call->args()), [&](int code) {
      // The call is resolved before app().exit runs with the code that was read.
      call->resolve(nullptr);
      call->app().exit(code);
    });
  });
  p.ops.emplace_back("plugin:process|restart", [](Call call) {
    // The call is resolved before app().restart is called.
    call->resolve(nullptr);
    call->app().restart();
  });
  return p;
}

}  // namespace plugins

}  // namespace hostkit
