// Without a GPU, OpenGL in this process would mean Mesa's software renderer: loading it (and LLVM
// behind it) is a large share of the work before the page can start, and nothing uses it when the
// page is painted directly. Two places would set it up anyway: GDK probes GLX when it opens the
// display, to rank the visuals, and WebKit opens an EGL display when the first view is made, to
// check whether frames can be shared as DMA buffers. Each has a documented switch that skips it.

#include "software_paint.h"

#include <glib.h>

#include <array>
#include <string>

namespace hostkit {

namespace {

struct Switch {
  const char* name;
  const char* value;
  bool set_here = false;
};

std::array<Switch, 2>& switches() {
  static std::array<Switch, 2> all{{{"GDK_GL", "disable"}, {"WEBKIT_DISABLE_DMABUF_RENDERER", "1"}}};
  return all;
}

bool has_gpu_render_node() {
  GDir* dir = g_dir_open("/dev/dri", 0, nullptr);
  if (!dir) return false;
  bool found = false;
  while (const char* name = g_dir_read_name(dir)) {
    if (g_str_has_prefix(name, "renderD")) {
      found = true;
      break;
    }
  }
  g_dir_close(dir);
  return found;
}

bool compositing_asked() {
  const char* value = g_getenv("WEBKIT_FORCE_COMPOSITING_MODE");
  return value && std::string(value) != "0";
}

}  // namespace

bool paints_in_software() {
  static const bool software = !has_gpu_render_node() && !compositing_asked();
  return software;
}

void skip_opengl_setup() {
  if (!paints_in_software()) return;
  // A value the user chose is theirs to keep.
  for (auto& s : switches()) {
    if (g_getenv(s.name)) continue;
    g_setenv(s.name, s.value, TRUE);
    s.set_here = true;
  }
}

void keep_opengl_switches_from(GAppLaunchContext* context) {
  for (const auto& s : switches()) {
    if (s.set_here) g_app_launch_context_unsetenv(context, s.name);
  }
}

void drop_opengl_switches() {
  for (auto& s : switches()) {
    if (s.set_here) g_unsetenv(s.name);
    s.set_here = false;
  }
}

}  // namespace hostkit
