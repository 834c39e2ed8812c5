// What a test script sees of a window's native menu bar: the tree as it is
// shown (titles, labels, accelerators, separators), which submenu is open, and
// finding an item to choose by its submenu's title and its label.

#include "app_impl.h"

namespace hostkit {

namespace {

// The label as shown: mnemonic underscores are not part of the text.
std::string shown_label(GtkMenuItem* item) {
  const char* raw = gtk_menu_item_get_label(item);
  std::string text = raw ? raw : "";
  if (!gtk_menu_item_get_use_underline(item)) return text;
  std::string out;
  // With use_underline set, each underscore is dropped and the character after it is kept as text,
  // so "Save _As" gives "Save As" and "a__b" gives "a_b". An underscore at the very end stays,
  // since nothing follows it.
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '_' && i + 1 < text.size()) ++i;
    out += text[i];
  }
  return out;
}

// The accelerators shown with the item, as GTK shows them ("Shift+Ctrl+S").
nlohmann::json accelerators(GtkWidget* item) {
  nlohmann::json out = nlohmann::json::array();
  // Each accelerator closure of the item belongs to one accel group, and the group's entry whose
  // closure is this one gives the key and modifiers. Entries added without GTK_ACCEL_VISIBLE, such
  // as the unseen keys from build_menu_bar, are left out.
  GList* closures = gtk_widget_list_accel_closures(item);
  for (GList* l = closures; l; l = l->next) {
    auto* closure = static_cast<GClosure*>(l->data);
    GtkAccelGroup* group = gtk_accel_group_from_accel_closure(closure);
    if (!group) continue;
    GtkAccelKey* key = gtk_accel_group_find(
        group, [](GtkAccelKey*, GClosure* c, gpointer wanted) -> gboolean { return c == wanted; }, closure);
    if (!key || !(key->accel_flags & GTK_ACCEL_VISIBLE)) continue;
    char* label = gtk_accelerator_get_label(key->accel_key, key->accel_mods);
    out.push_back(label ? label : "");
    g_free(label);
  }
  g_list_free(closures);
  return out;
}

// The container's children in order, copied out so that the GList can be freed at once.
std::vector<GtkWidget*> children(GtkWidget* shell) {
  std::vector<GtkWidget*> out;
  GList* list = gtk_container_get_children(GTK_CONTAINER(shell));
  for (GList* l = list; l; l = l->next) out.push_back(GTK_WIDGET(l->data));
  g_list_free(list);
  return out;
}

}  // namespace

// One object per top-level item, with its title, enabled state and the entries of its submenu; a
// null bar gives an empty array. An item that opens a nested menu is reported with "submenu":
// true, but that nested menu is not walked.
nlohmann::json menu_bar_json(GtkWidget* bar) {
  nlohmann::json out = nlohmann::json::array();
  if (!bar) return out;
  for (GtkWidget* top : children(bar)) {
    nlohmann::json sub{{"title", shown_label(GTK_MENU_ITEM(top))},
                       {"enabled", static_cast<bool>(gtk_widget_get_sensitive(top))},
                       {"entries", nlohmann::json::array()}};
    GtkWidget* list = gtk_menu_item_get_submenu(GTK_MENU_ITEM(top));
    // A top-level item without a submenu gets an empty entries array.
    for (GtkWidget* item : list ? children(list) : std::vector<GtkWidget*>{}) {
      if (GTK_IS_SEPARATOR_MENU_ITEM(item)) {
        sub["entries"].push_back({{"separator", true}});
        continue;
      }
      sub["entries"].push_back({{"label", shown_label(GTK_MENU_ITEM(item))},
                                {"accelerators", accelerators(item)},
                                {"enabled", static_cast<bool>(gtk_widget_get_sensitive(item))},
                                {"check", GTK_IS_CHECK_MENU_ITEM(item) ? true : false},
                                {"submenu", gtk_menu_item_get_submenu(GTK_MENU_ITEM(item)) != nullptr}});
    }
    out.push_back(std::move(sub));
  }
  return out;
}

// The shown title of the first top-level item whose submenu is mapped, that is, on screen. Gives
// JSON null when no submenu is mapped or the bar is null.
nlohmann::json open_submenu(GtkWidget* bar) {
  if (!bar) return nullptr;
  for (GtkWidget* top : children(bar)) {
    GtkWidget* list = gtk_menu_item_get_submenu(GTK_MENU_ITEM(top));
    if (list && gtk_widget_get_mapped(list)) return shown_label(GTK_MENU_ITEM(top));
  }
  return nullptr;
}

// Matches by shown labels, so mnemonic underscores are not written. Top-level items sharing the
// title are searched in order, and the first match wins; nullptr when nothing matches.
GtkWidget* find_menu_item(GtkWidget* bar, const std::string& title, const std::string& label) {
  if (!bar) return nullptr;
  for (GtkWidget* top : children(bar)) {
    if (shown_label(GTK_MENU_ITEM(top)) != title) continue;
    GtkWidget* list = gtk_menu_item_get_submenu(GTK_MENU_ITEM(top));
    for (GtkWidget* item : list ? children(list) : std::vector<GtkWidget*>{}) {
      if (GTK_IS_SEPARATOR_MENU_ITEM(item) || shown_label(GTK_MENU_ITEM(item)) != label) continue;
      return item;
    }
  }
  return nullptr;
}

}  // namespace hostkit
