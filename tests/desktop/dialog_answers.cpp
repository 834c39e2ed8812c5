/*
 * Answers the GTK save and print dialogs of a test run from a list of lines read once at start-up.
 * A timer polls the toplevel windows every 100 ms. Each newly mapped file chooser or print dialog
 * is marked, reported on standard output, and given the next line as its answer, or "cancel" when
 * the lines have run out. That dialog then becomes the single pending one until its button is
 * pressed. While a dialog is pending, no other file or print dialog is started, but a chooser's
 * replace question is still accepted at once.
 */
#include "dialog_answers.h"

#include <gtk/gtk.h>
#include <gtk/gtkunixprint.h>

#include <cstdlib>
#include <deque>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>

namespace tq::testing {
namespace {

// State shared by every tick. `lines` holds the unused answers in file order, `pending` holds at
// most one dialog, and `ticks` counts the polls since `pending` was set.
struct Answers {
  std::deque<std::string> lines;
  GtkWidget* pending = nullptr;  // the dialog being answered
  std::string answer;
  int ticks = 0;
};

// A function-local static, so the timer callback, which gets no user data, and
// `install_dialog_answers` share one instance.
Answers& answers() {
  static Answers a;
  return a;
}

// Dialogs already handled carry this mark (a new dialog may reuse an old one's address).
constexpr const char* kSeen = "tq-test-dialog-seen";

bool seen(GtkWidget* w) { return g_object_get_data(G_OBJECT(w), kSeen) != nullptr; }
void mark_seen(GtkWidget* w) { g_object_set_data(G_OBJECT(w), kSeen, GINT_TO_POINTER(1)); }

void report(const std::string& line) { std::cout << "DIALOG " << line << std::endl; }

// Joins the filter names with commas and writes an unnamed filter as an empty slot, e.g.
// "Text,,PDF". Only the list is freed, because the filters stay with the chooser.
std::string filters_of(GtkFileChooser* chooser) {
  std::string out;
  GSList* list = gtk_file_chooser_list_filters(chooser);
  for (GSList* l = list; l; l = l->next) {
    if (!out.empty()) out += ",";
    const char* name = gtk_file_filter_get_name(GTK_FILE_FILTER(l->data));
    out += name ? name : "";
  }
  g_slist_free(list);
  return out;
}

// Presses the dialog's button from an idle callback: the press may run a
// nested loop (the replace question), in which this poll must keep running.
void click(GtkWidget* dialog, int response) {
  // Allocated on the heap and owned by the idle callback through `unique_ptr`. The extra reference
  // keeps the dialog alive until the press runs.
  struct Press {
    GtkWidget* dialog;
    int response;
  };
  g_idle_add(
      [](gpointer p) -> gboolean {
        std::unique_ptr<Press> press(static_cast<Press*>(p));
        GtkWidget* button = gtk_dialog_get_widget_for_response(GTK_DIALOG(press->dialog), press->response);
        // A dialog without a button for this response still receives the response directly.
        if (button) gtk_button_clicked(GTK_BUTTON(button));
        else gtk_dialog_response(GTK_DIALOG(press->dialog), press->response);
        g_object_unref(press->dialog);
        return G_SOURCE_REMOVE;
      },
      new Press{GTK_WIDGET(g_object_ref(dialog)), response});
}

// A new file dialog: report it, fill in the answer, then press its button a
// few ticks later, once the folder has been read.
void start_file_dialog(Answers& a, GtkWidget* w) {
  auto* chooser = GTK_FILE_CHOOSER(w);
  char* name = gtk_file_chooser_get_current_name(chooser);
  report(std::string("file|") + gtk_window_get_title(GTK_WINDOW(w)) + "|" + filters_of(chooser) + "|" + (name ? name : ""));
  g_free(name);
  // With no lines left, every further dialog is cancelled.
  a.answer = a.lines.empty() ? "cancel" : a.lines.front();
  if (!a.lines.empty()) a.lines.pop_front();
  // A prefix test. "save /tmp/a/b.txt" drops its five-character prefix, then sets the folder
  // "/tmp/a" and the name "b.txt".
  if (a.answer.rfind("save ", 0) == 0) {
    std::string path = a.answer.substr(5);
    char* dir = g_path_get_dirname(path.c_str());
    char* base = g_path_get_basename(path.c_str());
    gtk_file_chooser_set_current_folder(chooser, dir);
    gtk_file_chooser_set_current_name(chooser, base);
    g_free(dir);
    g_free(base);
  }
  a.pending = w;
  a.ticks = 0;
}

void start_print_dialog(Answers& a, GtkWidget* w) {
  // The title may be null, so it becomes "" before being appended.
  report(std::string("print|") + (gtk_window_get_title(GTK_WINDOW(w)) ? gtk_window_get_title(GTK_WINDOW(w)) : ""));
  a.answer = a.lines.empty() ? "cancel" : a.lines.front();
  if (!a.lines.empty()) a.lines.pop_front();
  if (a.answer.rfind("print ", 0) == 0) {
    // `substr(6)` drops "print ". The printer is selected by the same name that `finish_pending`
    // later waits for.
    char* uri = g_filename_to_uri(a.answer.substr(6).c_str(), nullptr, nullptr);
    GtkPrintSettings* settings = gtk_print_settings_new();
    gtk_print_settings_set_printer(settings, "Print to File");
    gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
    gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_URI, uri);
    gtk_print_unix_dialog_set_settings(GTK_PRINT_UNIX_DIALOG(w), settings);
    g_object_unref(settings);
    g_free(uri);
  }
  a.pending = w;
  a.ticks = 0;
}

// `ticks` rises before any check, so a dialog started on this tick already counts 1. A press
// happens no earlier than the third tick. Any answer that is not "save …" cancels a file dialog.
void finish_pending(Answers& a) {
  GtkWidget* w = a.pending;
  a.ticks++;
  if (GTK_IS_PRINT_UNIX_DIALOG(w)) {
    if (a.answer.rfind("print ", 0) != 0) {
      if (a.ticks >= 3) click(w, GTK_RESPONSE_CANCEL), a.pending = nullptr;
      return;
    }
    // Wait until the print-to-file printer has been listed and chosen.
    GtkPrinter* printer = gtk_print_unix_dialog_get_selected_printer(GTK_PRINT_UNIX_DIALOG(w));
    if (!printer || std::string(gtk_printer_get_name(printer)) != "Print to File" || a.ticks < 3) return;
    GtkPrintSettings* settings = gtk_print_unix_dialog_get_settings(GTK_PRINT_UNIX_DIALOG(w));
    const char* uri = gtk_print_settings_get(settings, GTK_PRINT_SETTINGS_OUTPUT_URI);
    report(std::string("print-to|") + (uri ? uri : ""));
    // Releases the settings object returned for reading the output URI.
    g_object_unref(settings);
    // Cleared before the press, so a dialog that opens during the press can be taken up on a later
    // tick.
    a.pending = nullptr;
    click(w, GTK_RESPONSE_OK);
    return;
  }
  if (a.ticks < 3) return;
  a.pending = nullptr;
  click(w, a.answer.rfind("save ", 0) == 0 ? GTK_RESPONSE_ACCEPT : GTK_RESPONSE_CANCEL);
}

gboolean tick(gpointer) {
  Answers& a = answers();
  // Answering a dialog may destroy windows further down the list: hold them.
  GList* windows = gtk_window_list_toplevels();
  // The extra references are dropped all together by `g_list_free_full` after the loop.
  for (GList* l = windows; l; l = l->next) g_object_ref(l->data);
  for (GList* l = windows; l; l = l->next) {
    auto* w = GTK_WIDGET(l->data);
    // Unmapped windows and dialogs already handled are skipped. A dialog reached while another is
    // pending stays unmarked, so a later tick picks it up.
    if (!gtk_widget_get_mapped(w) || seen(w)) continue;
    if (GTK_IS_MESSAGE_DIALOG(w)) {
      // The file dialog's question whether to replace an existing file.
      GtkWindow* parent = gtk_window_get_transient_for(GTK_WINDOW(w));
      // Only a message dialog whose parent is a file chooser is answered, and it is pressed
      // without using a line.
      if (parent && GTK_IS_FILE_CHOOSER_DIALOG(parent)) {
        mark_seen(w);
        report("replace");
        click(w, GTK_RESPONSE_ACCEPT);
      }
      continue;
    }
    if (a.pending) continue;
    if (GTK_IS_FILE_CHOOSER_DIALOG(w)) {
      mark_seen(w);
      start_file_dialog(a, w);
    } else if (GTK_IS_PRINT_UNIX_DIALOG(w)) {
      mark_seen(w);
      start_print_dialog(a, w);
    }
  }
  g_list_free_full(windows, g_object_unref);
  // Runs after the scan, so a dialog started in this pass gets its first tick at once.
  if (a.pending) finish_pending(a);
  return G_SOURCE_CONTINUE;
}

}  // namespace

// Without the variable no timer is installed at all. Blank lines are skipped. An unreadable file
// yields no lines, so every dialog is cancelled.
void install_dialog_answers() {
  const char* file = std::getenv("TQ_TEST_DIALOGS");
  if (!file) return;
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty()) answers().lines.push_back(line);
  }
  g_timeout_add(100, tick, nullptr);
}

}  // namespace tq::testing
