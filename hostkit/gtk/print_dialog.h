// The system's print dialog for a web view's content. The shell runs it
// itself and then has WebKit print with the choices made: WebKit's own
// dialog (webkit_print_operation_run_dialog) prints a landscape page blank.
#pragma once

#include <gtk/gtk.h>

namespace hostkit {

// Runs GTK's print dialog, modal to `parent`, starting from `settings` and,
// when given, `setup` (its paper and orientation). On "Print" answers true
// and replaces both with what the user chose; on "Cancel" answers false.
bool run_print_dialog(GtkWindow* parent, GtkPrintSettings** settings, GtkPageSetup** setup);

}  // namespace hostkit
