// The window operations: sizes, positions and states read and set, showing,
// closing and destroying, the title and the chrome's theme.

#include <cmath>

#include "app_impl.h"
#include "op_args.h"
#include "op_helpers.h"

namespace hostkit {

// Registers window operations in the application's operation table, each keyed "plugin:window|"
// plus a name and run on the main thread when the page calls it. Every handler goes through
// with_window to reach the caller's GtkWindow, and those with arguments also go through with_args,
// which reads them through op_args before the body runs. Sizes and positions read from GTK are
// logical, so they are multiplied by the window's scale factor and the page gets physical pixels.
// Sizes and positions the page sets go the other way, through logical, before reaching GTK.
void add_window_ops(AppImpl& app) {
  AppImpl* self = &app;
  auto& ops = app.ops;
  auto scale_of = [](GtkWindow* w) { return gtk_widget_get_scale_factor(GTK_WIDGET(w)); };

  ops["plugin:window|inner_size"] = [scale_of](Call call) {
    with_window(call, [&](GtkWindow* w) {
      int width = 0, height = 0;
      gtk_window_get_size(w, &width, &height);
      // An 800 by 600 window at scale 2 answers 1600 by 1200.
      int s = scale_of(w);
      call->resolve({{"width", width * s}, {"height", height * s}});
    });
  };
  ops["plugin:window|outer_size"] = [scale_of](Call call) {
    with_window(call, [&](GtkWindow* w) {
      GdkRectangle r{0, 0, 0, 0};
      // The frame extents include the window manager's decorations; before the window has a
      // GdkWindow, the rectangle stays zero.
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
      // The origin is the client area's top left in root coordinates, without the frame.
      if (GdkWindow* g = gtk_widget_get_window(GTK_WIDGET(w))) gdk_window_get_origin(g, &x, &y);
      int s = scale_of(w);
      call->resolve({{"x", x * s}, {"y", y * s}});
    });
  };
  ops["plugin:window|scale_factor"] = [scale_of](Call call) {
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
      // The answer goes first, and the destruction waits for the main loop, so the call is
      // answered before the window and its web view go; the added reference keeps the widget alive
      // until the idle callback runs.
      call->resolve(nullptr);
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
      // Closing goes through the delete handling, which may hold the close back for the page or
      // end the application, so the call is answered before that starts.
      call->resolve(nullptr);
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
    // Physical values are divided by the scale factor: x 1600 at scale 2 becomes 800 logical
    // pixels.
    const double scale = p.physical ? gtk_widget_get_scale_factor(GTK_WIDGET(w)) : 1;
    return std::make_pair(p.a / scale, p.b / scale);
  };
  ops["plugin:window|set_size"] = [logical](Call call) {
    with_window(call, [&](GtkWindow* w) {
      with_args(call, op_args::pair(call->name(), call->args(), "width", "height"), [&](op_args::Pair p) {
        auto [width, height] = logical(p, w);
        // The bounds are checked after conversion, so a physical width of 40000 at scale 2 (20000
        // logical) passes.
        if (width < 1 || height < 1 || width > G_MAXSHORT || height > G_MAXSHORT)
          return call->reject("set_size needs a width and a height from 1 to 32767");
        // Rounding to the nearest pixel turns 799.5 into 800.
        gtk_window_resize(w, static_cast<int>(std::lround(width)), static_cast<int>(std::lround(height)));
        call->resolve(nullptr);
      });
    });
  };
  ops["plugin:window|set_position"] = [logical](Call call) {
    with_window(call, [&](GtkWindow* w) {
      with_args(call, op_args::pair(call->name(), call->args(), "x", "y"), [&](op_args::Pair p) {
        auto [x, y] = logical(p, w);
        // The bound applies to both signs, so negative positions on monitors left of or above the
        // origin are allowed.
        if (std::fabs(x) > G_MAXSHORT || std::fabs(y) > G_MAXSHORT)
          return call->reject("set_position needs x and y from -32767 to 32767");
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
      // Without a pointer device the drag starts from 0,0 in root coordinates.
      if (pointer) gdk_device_get_position(pointer, nullptr, &x, &y);
      // The drag is handed to the window manager; the call is answered at once, not when the drag
      // ends.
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
        // A boolean property: any theme text other than "dark" selects the light variant.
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
  // Registers an operation that takes no arguments, calls fn on the window and answers null; the
  // captureless lambdas below convert to the function pointer.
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
  simple("show", [](GtkWindow* w) { gtk_widget_show(GTK_WIDGET(w)); });
  simple("hide", [](GtkWindow* w) { gtk_widget_hide(GTK_WIDGET(w)); });
  simple("set_focus", gtk_window_present);
  simple("center", [](GtkWindow* w) {
    int width = 0, height = 0;
    gtk_window_get_size(w, &width, &height);
    GdkRectangle area{0, 0, 0, 0};
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(w));
    // The primary monitor is used, or the display's first monitor when none is marked primary.
    GdkMonitor* monitor = display ? gdk_display_get_primary_monitor(display) : nullptr;
    if (!monitor && display) monitor = gdk_display_get_monitor(display, 0);
    if (monitor) gdk_monitor_get_workarea(monitor, &area);
    // The window's logical size is centred in the work area: an 800 by 600 window in a 1920 by
    // 1080 area at 0,0 moves to 560,240.
    gtk_window_move(w, area.x + (area.width - width) / 2, area.y + (area.height - height) / 2);
  });
  // Registers an operation that reads one flag, with fallback passed to op_args::flag, and hands
  // it to fn.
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
  // Fullscreen is two GTK calls, so this wrapper picks one by the flag.
  setter("set_fullscreen", false, [](GtkWindow* w, gboolean on) {
    if (on) gtk_window_fullscreen(w);
    else gtk_window_unfullscreen(w);
  });
  setter("set_resizable", true, gtk_window_set_resizable);
  setter("set_decorations", true, gtk_window_set_decorated);
  setter("set_always_on_top", false, gtk_window_set_keep_above);
  (void)self;
}

}  // namespace hostkit
