#include "dialog_answers.h"

#include <gtk/gtk.h>
#include <gtk/gtkunixprint.h>

#include <cstdlib>
#include <deque>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

namespace tq::testing {
namespace {

struct Answers {
  std::deque<std::string> lines;
  GtkWidget* pending = nullptr;  // the dialog being answered
  bool filled = false;           // its answer is filled in (a file dialog's waits for its folder first)
  std::string answer;
  int ticks = 0;
};

// Ticks a file dialog is given to show the folder it opens in (it reads the folder
// in the background); one that never shows one is reported without it.
constexpr int kFolderTicks = 100;

Answers& answers() {
  static Answers a;
  return a;
}

// Dialogs already handled carry this mark (a new dialog may reuse an old one's address).
constexpr const char* kSeen = "tq-test-dialog-seen";

bool seen(GtkWidget* w) { return g_object_get_data(G_OBJECT(w), kSeen) != nullptr; }
void mark_seen(GtkWidget* w) { g_object_set_data(G_OBJECT(w), kSeen, GINT_TO_POINTER(1)); }

void report(const nlohmann::json& what) { std::cout << "DIALOG " << what.dump() << std::endl; }

// Each filter's name and patterns, as the dialog offers them.
nlohmann::json filters_of(GtkFileChooser* chooser) {
  nlohmann::json out = nlohmann::json::array();
  GSList* list = gtk_file_chooser_list_filters(chooser);
  for (GSList* l = list; l; l = l->next) {
    GVariant* described = g_variant_ref_sink(gtk_file_filter_to_gvariant(GTK_FILE_FILTER(l->data)));
    const char* name = nullptr;
    GVariantIter* rules = nullptr;
    g_variant_get(described, "(&sa(us))", &name, &rules);
    nlohmann::json patterns = nlohmann::json::array();
    guint32 kind = 0;
    const char* rule = nullptr;
    while (g_variant_iter_next(rules, "(u&s)", &kind, &rule)) {
      if (kind == 0) patterns.push_back(rule);
    }
    g_variant_iter_free(rules);
    out.push_back({{"name", name}, {"patterns", patterns}});
    g_variant_unref(described);
  }
  g_slist_free(list);
  return out;
}

const char* action_name(GtkFileChooserAction action) {
  switch (action) {
    case GTK_FILE_CHOOSER_ACTION_OPEN: return "open";
    case GTK_FILE_CHOOSER_ACTION_SAVE: return "save";
    case GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER: return "select-folder";
    case GTK_FILE_CHOOSER_ACTION_CREATE_FOLDER: return "create-folder";
  }
  return "";
}

// The file chooser widget inside a file dialog.
GtkWidget* chooser_widget(GtkWidget* w) {
  if (GTK_IS_FILE_CHOOSER_WIDGET(w)) return w;
  if (!GTK_IS_CONTAINER(w)) return nullptr;
  GtkWidget* found = nullptr;
  gtk_container_forall(
      GTK_CONTAINER(w),
      [](GtkWidget* child, gpointer out) {
        auto** found = static_cast<GtkWidget**>(out);
        if (!*found) *found = chooser_widget(child);
      },
      &found);
  return found;
}

// A message of the application's own: its kind, texts and button.
void report_message(GtkWidget* w) {
  GtkMessageType type = GTK_MESSAGE_OTHER;
  char* text = nullptr;
  char* secondary = nullptr;
  g_object_get(w, "message-type", &type, "text", &text, "secondary-text", &secondary, nullptr);
  GtkWidget* button = gtk_dialog_get_widget_for_response(GTK_DIALOG(w), GTK_RESPONSE_CLOSE);
  const char* label = button && GTK_IS_BUTTON(button) ? gtk_button_get_label(GTK_BUTTON(button)) : nullptr;
  report({{"dialog", "message"},
          {"type", type == GTK_MESSAGE_ERROR ? "error" : type == GTK_MESSAGE_WARNING ? "warning" : "other"},
          {"title", gtk_window_get_title(GTK_WINDOW(w)) ? gtk_window_get_title(GTK_WINDOW(w)) : ""},
          {"text", text ? text : ""},
          {"secondary", secondary ? secondary : ""},
          {"button", label ? label : ""}});
  g_free(text);
  g_free(secondary);
}

void report_answered() { std::cout << "ANSWERED " << g_get_real_time() << std::endl; }

std::string next_answer(Answers& a) {
  if (a.lines.empty()) return "cancel";
  std::string answer = a.lines.front();
  a.lines.pop_front();
  return answer;
}

// Presses the dialog's button from an idle callback: the press may run a
// nested loop (the replace question), in which this poll must keep running.
void click(GtkWidget* dialog, int response) {
  struct Press {
    GtkWidget* dialog;
    int response;
  };
  g_idle_add(
      [](gpointer p) -> gboolean {
        std::unique_ptr<Press> press(static_cast<Press*>(p));
        GtkWidget* button = gtk_dialog_get_widget_for_response(GTK_DIALOG(press->dialog), press->response);
        if (button) gtk_button_clicked(GTK_BUTTON(button));
        else gtk_dialog_response(GTK_DIALOG(press->dialog), press->response);
        g_object_unref(press->dialog);
        return G_SOURCE_REMOVE;
      },
      new Press{GTK_WIDGET(g_object_ref(dialog)), response});
}

// A new file dialog: over the next ticks it is reported and its answer filled
// in (fill_file_dialog), then its button is pressed.
void start_file_dialog(Answers& a, GtkWidget* w) {
  a.pending = w;
  a.filled = false;
  a.ticks = 0;
}

// Reports a file dialog and fills in its answer (typing as a user would);
// false while it has not yet shown the folder it opened in.
bool fill_file_dialog(Answers& a, GtkWidget* w) {
  auto* chooser = GTK_FILE_CHOOSER(w);
  char* folder = gtk_file_chooser_get_current_folder(chooser);
  if (!folder && a.ticks < kFolderTicks) return false;
  GtkFileChooserAction action = gtk_file_chooser_get_action(chooser);
  const char* title = gtk_window_get_title(GTK_WINDOW(w));
  nlohmann::json shown = {{"dialog", "file"}, {"action", action_name(action)}, {"title", title ? title : ""},
                          {"filters", filters_of(chooser)},
                          {"folder", folder ? nlohmann::json(folder) : nlohmann::json(nullptr)}};
  g_free(folder);
  if (action == GTK_FILE_CHOOSER_ACTION_SAVE) {
    char* name = gtk_file_chooser_get_current_name(chooser);
    shown["name"] = name ? name : "";
    g_free(name);
  }
  report(shown);
  a.answer = next_answer(a);
  if (a.answer.rfind("save ", 0) == 0 && action == GTK_FILE_CHOOSER_ACTION_SAVE) {
    std::string path = a.answer.substr(5);
    char* dir = g_path_get_dirname(path.c_str());
    char* base = g_path_get_basename(path.c_str());
    gtk_file_chooser_set_current_folder(chooser, dir);
    gtk_file_chooser_set_current_name(chooser, base);
    g_free(dir);
    g_free(base);
  } else if (a.answer.rfind("open ", 0) == 0 && action == GTK_FILE_CHOOSER_ACTION_OPEN) {
    // What typing a path into the dialog does: the location field opens holding it.
    GtkWidget* widget = chooser_widget(w);
    if (widget) g_signal_emit_by_name(widget, "location-popup", a.answer.substr(5).c_str());
    else a.answer = "cancel";
  } else {
    a.answer = "cancel";
  }
  return true;
}

const char* orientation_name(GtkPageOrientation orientation) {
  switch (orientation) {
    case GTK_PAGE_ORIENTATION_PORTRAIT: return "portrait";
    case GTK_PAGE_ORIENTATION_LANDSCAPE: return "landscape";
    case GTK_PAGE_ORIENTATION_REVERSE_PORTRAIT: return "reverse-portrait";
    case GTK_PAGE_ORIENTATION_REVERSE_LANDSCAPE: return "reverse-landscape";
  }
  return "";
}

// The printer of a row of a list, if one of its columns holds one.
GtkPrinter* printer_of(GtkTreeModel* model, GtkTreeIter* iter) {
  for (int col = 0; col < gtk_tree_model_get_n_columns(model); ++col) {
    if (!g_type_is_a(gtk_tree_model_get_column_type(model, col), G_TYPE_OBJECT)) continue;
    GObject* object = nullptr;
    gtk_tree_model_get(model, iter, col, &object, -1);
    if (object && GTK_IS_PRINTER(object)) return GTK_PRINTER(object);
    if (object) g_object_unref(object);
  }
  return nullptr;
}

// Chooses the printer of that name in a print dialog's list of printers, as a
// click on its row does; answers whether it found the row.
bool choose_printer(GtkWidget* w, const std::string& name) {
  if (GTK_IS_TREE_VIEW(w)) {
    GtkTreeModel* model = gtk_tree_view_get_model(GTK_TREE_VIEW(w));
    GtkTreeIter iter;
    for (bool more = model && gtk_tree_model_get_iter_first(model, &iter); more;
         more = gtk_tree_model_iter_next(model, &iter)) {
      GtkPrinter* printer = printer_of(model, &iter);
      const bool match = printer && name == gtk_printer_get_name(printer);
      if (printer) g_object_unref(printer);
      if (match) {
        gtk_tree_selection_select_iter(gtk_tree_view_get_selection(GTK_TREE_VIEW(w)), &iter);
        return true;
      }
    }
    return false;
  }
  if (!GTK_IS_CONTAINER(w)) return false;
  struct Search {
    const std::string* name;
    bool found;
  } search{&name, false};
  gtk_container_forall(
      GTK_CONTAINER(w),
      [](GtkWidget* child, gpointer data) {
        auto* s = static_cast<Search*>(data);
        if (!s->found) s->found = choose_printer(child, *s->name);
      },
      &search);
  return search.found;
}

bool prints(const std::string& answer) { return answer == "print-proposed" || answer.rfind("print ", 0) == 0; }

void start_print_dialog(Answers& a, GtkWidget* w) {
  const char* title = gtk_window_get_title(GTK_WINDOW(w));
  GtkPageSetup* setup = gtk_print_unix_dialog_get_page_setup(GTK_PRINT_UNIX_DIALOG(w));
  report({{"dialog", "print"}, {"title", title ? title : ""},
          {"orientation", setup ? orientation_name(gtk_page_setup_get_orientation(setup)) : ""}});
  a.answer = next_answer(a);
  if (a.answer.rfind("print ", 0) == 0) {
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

void finish_pending(Answers& a) {
  GtkWidget* w = a.pending;
  a.ticks++;
  if (GTK_IS_PRINT_UNIX_DIALOG(w)) {
    if (!prints(a.answer)) {
      if (a.ticks >= 3) click(w, GTK_RESPONSE_CANCEL), a.pending = nullptr;
      return;
    }
    // Wait until the print-to-file printer has been listed and chosen.
    GtkPrinter* printer = gtk_print_unix_dialog_get_selected_printer(GTK_PRINT_UNIX_DIALOG(w));
    if (a.answer == "print-proposed" && (!printer || std::string(gtk_printer_get_name(printer)) != "Print to File")) {
      choose_printer(w, "Print to File");
      return;
    }
    if (!printer || std::string(gtk_printer_get_name(printer)) != "Print to File" || a.ticks < 3) return;
    GtkPrintSettings* settings = gtk_print_unix_dialog_get_settings(GTK_PRINT_UNIX_DIALOG(w));
    const char* uri = gtk_print_settings_get(settings, GTK_PRINT_SETTINGS_OUTPUT_URI);
    report({{"dialog", "print-to"}, {"uri", uri ? uri : ""}});
    g_object_unref(settings);
    a.pending = nullptr;
    report_answered();
    click(w, GTK_RESPONSE_OK);
    return;
  }
  if (!a.filled) {
    if (!fill_file_dialog(a, w)) return;
    a.filled = true;
    a.ticks = 0;
    return;
  }
  if (a.ticks < 3) return;
  a.pending = nullptr;
  if (a.answer == "cancel") return click(w, GTK_RESPONSE_CANCEL);
  report_answered();
  click(w, GTK_RESPONSE_ACCEPT);
}

gboolean tick(gpointer) {
  Answers& a = answers();
  // Answering a dialog may destroy windows further down the list: hold them.
  GList* windows = gtk_window_list_toplevels();
  for (GList* l = windows; l; l = l->next) g_object_ref(l->data);
  for (GList* l = windows; l; l = l->next) {
    auto* w = GTK_WIDGET(l->data);
    if (!gtk_widget_get_mapped(w) || seen(w)) continue;
    if (GTK_IS_MESSAGE_DIALOG(w)) {
      GtkWindow* parent = gtk_window_get_transient_for(GTK_WINDOW(w));
      mark_seen(w);
      if (parent && GTK_IS_FILE_CHOOSER_DIALOG(parent)) {
        // The file dialog's question whether to replace an existing file.
        report({{"dialog", "replace"}});
        click(w, GTK_RESPONSE_ACCEPT);
      } else {
        report_message(w);
        click(w, GTK_RESPONSE_CLOSE);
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
  if (a.pending) finish_pending(a);
  return G_SOURCE_CONTINUE;
}

}  // namespace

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
