/*
 * Runs GTK's Unix print dialog once, modal to the parent. Only when the user confirms with a
 * printer selected are the caller's settings and page setup swapped for the dialog's choices; in
 * every other case the caller's objects stay as they were.
 */
#include "print_dialog.h"

#include <gtk/gtkunixprint.h>

namespace hostkit {

bool run_print_dialog(GtkWindow* parent, GtkPrintSettings** settings, GtkPageSetup** setup) {
  GtkPrintUnixDialog* dialog = GTK_PRINT_UNIX_DIALOG(gtk_print_unix_dialog_new(nullptr, parent));
  // What WebKit itself does with the pages; the printer does the rest.
  gtk_print_unix_dialog_set_manual_capabilities(
      dialog, GtkPrintCapabilities(GTK_PRINT_CAPABILITY_NUMBER_UP | GTK_PRINT_CAPABILITY_NUMBER_UP_LAYOUT |
                                   GTK_PRINT_CAPABILITY_PAGE_SET | GTK_PRINT_CAPABILITY_REVERSE |
                                   GTK_PRINT_CAPABILITY_COPIES | GTK_PRINT_CAPABILITY_COLLATE |
                                   GTK_PRINT_CAPABILITY_SCALE));
  gtk_print_unix_dialog_set_settings(dialog, *settings);
  if (*setup) gtk_print_unix_dialog_set_page_setup(dialog, *setup);
  gtk_print_unix_dialog_set_embed_page_setup(dialog, TRUE);
  bool print = false;
  if (gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_OK) {
    // An OK response with no printer selected is treated like a cancel.
    if (gtk_print_unix_dialog_get_selected_printer(dialog)) {
      // The dialog hands back its own new settings object, so the caller's old one is released
      // instead.
      GtkPrintSettings* chosen = gtk_print_unix_dialog_get_settings(dialog);
      g_object_unref(*settings);
      *settings = chosen;
      if (*setup) g_object_unref(*setup);
      *setup = GTK_PAGE_SETUP(g_object_ref(gtk_print_unix_dialog_get_page_setup(dialog)));
      print = true;
    }
  }
  gtk_widget_destroy(GTK_WIDGET(dialog));
  return print;
}

}  // namespace hostkit
