// Painting the page on the processor when the machine has no GPU.
#pragma once

#include <gio/gio.h>

namespace hostkit {

// Whether the page is painted without a GPU: the machine has no DRM render node and WebKit's own
// switch (WEBKIT_FORCE_COMPOSITING_MODE) does not ask for compositing anyway.
bool paints_in_software();

// Turns off, for this process and the web processes it starts, the OpenGL set-up that painting
// in software never uses. Call once, before GTK opens the display.
void skip_opengl_setup();

// Takes the switches set by skip_opengl_setup out of the environment of a program this process
// starts (a browser, a file manager), which decides for itself.
void keep_opengl_switches_from(GAppLaunchContext* context);

// The same for this process's own environment, before it replaces itself with a new image.
void drop_opengl_switches();

}  // namespace hostkit
