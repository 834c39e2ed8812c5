// A picture of a window as it is drawn on the screen, for tests.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <string>

namespace hostkit {

// Saves the window as a PNG file once it has been drawn again after this
// call, so that whatever its web view received before is in the picture.
// `done` gets an empty text, or what went wrong.
void save_window_shot(GtkWindow* window, const std::string& path, std::function<void(const std::string&)> done);

}  // namespace hostkit
