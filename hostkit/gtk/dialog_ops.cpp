// The dialog plugin: file choosers to open and save, with the extension of the
// chosen filter added to a typed save name, and message dialogs.

#include "op_args.h"
#include "op_helpers.h"
#include "replace_question.h"
#include "save_name.h"

namespace hostkit {

namespace {

// The extensions of each filter that a file dialog offers.
using OfferedFilters = std::vector<std::pair<GtkFileFilter*, std::vector<std::string>>>;

// Builds one GTK filter for each requested filter and returns each filter's pointer paired with
// its original extensions, so that a save dialog can later map the filter the user picked back to
// its extensions.
OfferedFilters add_filters(GtkFileChooser* chooser, const std::vector<op_args::Filter>& filters) {
  OfferedFilters offered;
  for (const auto& f : filters) {
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, f.name.c_str());
    for (const auto& ext : f.extensions) {
      // A lone "*" stays a match-all pattern, so it does not become "*.*", which would need a dot.
      if (ext == "*") {
        gtk_file_filter_add_pattern(filter, "*");
      } else {
        // Case-insensitive pattern: "*.[tT][qQ]..."
        std::string pattern = "*.";
        // Each ASCII letter becomes a bracket of both cases, so "tar.gz" turns into
        // "*.[tT][aA][rR].[gG][zZ]" and matches "A.TAR.GZ" as well.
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
    // The pointer is kept only to be compared with the chooser's current filter in
    // chosen_extensions.
    offered.emplace_back(filter, f.extensions);
  }
  return offered;
}

// Heap-allocated and handed to the "response" signal as its data; it lives across a possible
// re-show of the dialog and is freed only in finish_chooser.
struct DialogJob {
  Call call;
  GtkFileChooserNative* dialog;  // held
  bool multiple = false;
  bool save = false;
  OfferedFilters filters;
};

// Takes ownership of the job, answers the call once and releases the dialog reference, so the job
// pointer is invalid afterwards and callers return right after calling it.
void finish_chooser(DialogJob* job, const json& answer) {
  std::unique_ptr<DialogJob> done(job);
  done->call->resolve(answer);
  g_object_unref(done->dialog);
}

// The extensions of the filter chosen in a save dialog (its only one when it
// reports none).
std::vector<std::string> chosen_extensions(const DialogJob& job) {
  // Identifies the picked filter by comparing pointers with those that add_filters recorded.
  GtkFileFilter* chosen = gtk_file_chooser_get_filter(GTK_FILE_CHOOSER(job.dialog));
  for (const auto& [filter, extensions] : job.filters) {
    if (filter == chosen) return extensions;
  }
  // With exactly one filter, its extensions apply even when the chooser reports no match; with
  // several filters and no match, the list is empty.
  if (job.filters.size() == 1) return job.filters.front().second;
  return {};
}

// A save dialog's path gets the chosen filter's extension when the typed name
// lacks it. GTK's dialog asked about replacing the file of the typed name
// only; a file of the final name is asked about here, and "Cancel" returns
// to the dialog with the name as typed.
void finish_save(DialogJob* job, const std::string& typed) {
  const std::string path = with_filter_extension(typed, chosen_extensions(*job));
  // When the name already had the extension, GTK's own overwrite confirmation covered it; when the
  // final file does not exist, there is nothing to ask. Either way the call ends at once.
  if (path == typed || !g_file_test(path.c_str(), G_FILE_TEST_EXISTS)) return finish_chooser(job, path);
  // The lambda holds the raw job, which stays alive because finish_chooser has not run yet; the
  // next answer to the re-shown dialog reaches on_chooser_response again.
  ask_replace(job->call->window(), path, [job, path, typed](bool replace) {
    if (replace) return finish_chooser(job, path);
    char* dir = g_path_get_dirname(typed.c_str());
    // The display form of the basename is used because the chooser shows the current name as text.
    char* name = g_filename_display_basename(typed.c_str());
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(job->dialog);
    gtk_file_chooser_set_current_folder(chooser, dir);
    gtk_file_chooser_set_current_name(chooser, name);
    g_free(dir);
    g_free(name);
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(job->dialog));
  });
}

// The answer stays null on cancel, on close, or when no filename comes back. With multiple
// selection it is an array of paths, each GLib string freed after it is copied into the JSON.
void on_chooser_response(GtkNativeDialog*, gint response, gpointer data) {
  auto* job = static_cast<DialogJob*>(data);
  json answer = nullptr;
  if (response == GTK_RESPONSE_ACCEPT) {
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(job->dialog);
    if (job->multiple) {
      answer = json::array();
      GSList* files = gtk_file_chooser_get_filenames(chooser);
      for (GSList* l = files; l; l = l->next) {
        answer.push_back(static_cast<char*>(l->data));
        g_free(l->data);
      }
      g_slist_free(files);
    } else if (char* name = gtk_file_chooser_get_filename(chooser)) {
      answer = name;
      g_free(name);
    }
  }
  // Only a save that produced a path goes through extension handling; a cancelled save resolves
  // null directly.
  if (job->save && answer.is_string()) return finish_save(job, answer.get<std::string>());
  finish_chooser(job, answer);
}

void run_chooser(Call call, bool save) {
  auto read = op_args::file_dialog(call->name(), call->args());
  if (auto* error = std::get_if<op_args::ArgError>(&read)) return call->reject(error->text);
  const op_args::FileDialog& opts = std::get<op_args::FileDialog>(read);
  // A save dialog ignores the directory and multiple options.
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
  if (save) gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  OfferedFilters offered;
  // A folder chooser gets no filters, so offered stays empty.
  if (!directory) offered = add_filters(chooser, opts.filters);
  bool in_folder = false;
  // A default path that is empty or holds a NUL byte is ignored, since its C string would be cut
  // short.
  if (const auto& def = opts.default_path; def && !def->empty() && def->find('\0') == std::string::npos) {
    char* dir = g_path_get_dirname(def->c_str());
    char* base = g_path_get_basename(def->c_str());
    // A bare name such as "report.txt" has no slash and so sets no folder. "/home/u/report.txt" in
    // a save dialog opens "/home/u" with the name "report.txt"; in an open dialog it selects that
    // file if it exists.
    bool has_dir = def->find('/') != std::string::npos;
    if (has_dir && g_file_test(def->c_str(), G_FILE_TEST_IS_DIR)) {
      in_folder = gtk_file_chooser_set_current_folder(chooser, def->c_str());
    } else {
      if (has_dir && g_file_test(dir, G_FILE_TEST_IS_DIR)) in_folder = gtk_file_chooser_set_current_folder(chooser, dir);
      // A save always takes the basename as the proposed name, whether or not its folder exists.
      if (save) gtk_file_chooser_set_current_name(chooser, base);
      else if (has_dir && g_file_test(def->c_str(), G_FILE_TEST_EXISTS)) in_folder = gtk_file_chooser_set_filename(chooser, def->c_str());
    }
    g_free(dir);
    g_free(base);
  }
  // Without a folder of the caller's (or when that folder is gone), the dialog starts in the
  // user's home, not in whatever folder the process was started from.
  if (!in_folder) gtk_file_chooser_set_current_folder(chooser, g_get_home_dir());
  // From here the job belongs to the dialog's "response" handler.
  auto* job = new DialogJob{call, dialog, multiple, save, std::move(offered)};
  g_signal_connect(dialog, "response", G_CALLBACK(on_chooser_response), job);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

// Maps the kind to the dialog's icon; "info" combined with a two-button choice shows a question
// icon instead.
void run_message(Call call, GtkButtonsType buttons) {
  auto read = op_args::message_dialog(call->name(), call->args());
  if (auto* error = std::get_if<op_args::ArgError>(&read)) return call->reject(error->text);
  const op_args::MessageDialog& opts = std::get<op_args::MessageDialog>(read);
  const std::string& kind = opts.kind;
  GtkMessageType type = kind == "error" ? GTK_MESSAGE_ERROR : kind == "warning" ? GTK_MESSAGE_WARNING : GTK_MESSAGE_INFO;
  if (buttons != GTK_BUTTONS_OK && kind == "info") type = GTK_MESSAGE_QUESTION;
  GtkWidget* dialog = gtk_message_dialog_new(call->window(), GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT), type,
                                             buttons, "%s", opts.message.c_str());
  if (opts.title) gtk_window_set_title(GTK_WINDOW(dialog), opts.title->c_str());
  // A heap copy of the shared call keeps it alive until the response; the handler's unique_ptr
  // frees it.
  auto* held = new Call(call);
  g_signal_connect(dialog, "response", G_CALLBACK(+[](GtkDialog* d, gint response, gpointer p) {
                     std::unique_ptr<Call> c(static_cast<Call*>(p));
                     (*c)->resolve(response == GTK_RESPONSE_OK || response == GTK_RESPONSE_YES);
                     gtk_widget_destroy(GTK_WIDGET(d));
                   }),
                   held);
  gtk_widget_show(dialog);
}

}  // namespace

namespace plugins {

// The ask and confirm operations differ only in their buttons: Yes/No versus OK/Cancel.
Plugin dialog() {
  Plugin p{"dialog", {}};
  p.ops.emplace_back("plugin:dialog|open", [](Call call) { run_chooser(call, false); });
  p.ops.emplace_back("plugin:dialog|save", [](Call call) { run_chooser(call, true); });
  p.ops.emplace_back("plugin:dialog|message", [](Call call) { run_message(call, GTK_BUTTONS_OK); });
  p.ops.emplace_back("plugin:dialog|ask", [](Call call) { run_message(call, GTK_BUTTONS_YES_NO); });
  p.ops.emplace_back("plugin:dialog|confirm", [](Call call) { run_message(call, GTK_BUTTONS_OK_CANCEL); });
  return p;
}

}  // namespace plugins

}  // namespace hostkit
