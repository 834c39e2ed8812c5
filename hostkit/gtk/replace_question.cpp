/*
 * Shows a non-blocking replace-or-cancel question, worded with GTK's translated file-dialog texts.
 * The answer comes back later through a callback that is stored on the dialog and run at most
 * once, when the dialog responds.
 */
#include "replace_question.h"

#include <glib.h>


namespace hostkit {

namespace {

// GTK's own texts, in the user's language through GTK's translations.
const char* gtk_text(const char* text) { return g_dgettext("gtk30", text); }

constexpr const char* kAnswer = "hostkit-replace-answer";

}  // namespace

void ask_replace(GtkWindow* parent, const std::string& path, std::function<void(bool)> done) {
  // All three strings are freed once both texts have been formatted, because the dialog keeps
  // formatted copies of them.
  char* name = g_filename_display_basename(path.c_str());
  char* dir = g_path_get_dirname(path.c_str());
  char* folder = g_filename_display_basename(dir);
  GtkWidget* dialog =
      gtk_message_dialog_new(parent, GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                             GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE,
                             gtk_text("A file named “%s” already exists.  Do you want to replace it?"), name);
  gtk_message_dialog_format_secondary_text(
      GTK_MESSAGE_DIALOG(dialog),
      gtk_text("The file already exists in “%s”.  Replacing it will overwrite its contents."), folder);
  g_free(name);
  g_free(dir);
  g_free(folder);
  gtk_dialog_add_button(GTK_DIALOG(dialog), gtk_text("_Cancel"), GTK_RESPONSE_CANCEL);
  GtkWidget* replace = gtk_dialog_add_button(GTK_DIALOG(dialog), gtk_text("_Replace"), GTK_RESPONSE_ACCEPT);
  gtk_style_context_add_class(gtk_widget_get_style_context(replace), "destructive-action");
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
  // The answer lives with the question, so that a question destroyed with its window frees it.
  using Answer = std::function<void(bool)>;
  // GObject deletes the heap-held callback when the dialog is finalized, so the callback is freed
  // however the dialog ends.
  g_object_set_data_full(G_OBJECT(dialog), kAnswer, new Answer(std::move(done)),
                         [](gpointer p) { delete static_cast<Answer*>(p); });
  g_signal_connect(dialog, "response", G_CALLBACK(+[](GtkDialog* d, gint response, gpointer) {
                     // The callback is moved out before the destroy, because destroying the dialog
                     // runs the data destructor, which then frees only an empty function.
                     Answer answer = std::move(*static_cast<Answer*>(g_object_get_data(G_OBJECT(d), kAnswer)));
                     gtk_widget_destroy(GTK_WIDGET(d));
                     // Any response other than Replace gives false, including closing the window,
                     // which responds with GTK_RESPONSE_DELETE_EVENT.
                     if (answer) answer(response == GTK_RESPONSE_ACCEPT);
                   }),
                   nullptr);
  // This returns at once; the main loop delivers the answer later.
  gtk_window_present(GTK_WINDOW(dialog));
}

}  // namespace hostkit
