// The question whether to replace an existing file, in the words and form of
// GTK's own file dialog.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <string>

namespace hostkit {

// Asks, modal to `parent`, whether the existing file at `path` may be
// replaced; `done` hears true for "Replace", false for "Cancel" or a closed
// question. "Replace" is the default answer, as in GTK's file dialog.
void ask_replace(GtkWindow* parent, const std::string& path, std::function<void(bool)> done);

}  // namespace hostkit
