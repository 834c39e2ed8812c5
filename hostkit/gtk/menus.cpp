// The menu bar: menu descriptions, accelerator texts and the native GTK menus.

#include <algorithm>

#include "app_impl.h"

namespace hostkit {

// Appends an ordinary item and returns this submenu, so calls chain. The accelerator is kept as
// written; accelerator_to_gtk converts it only when build_menu_bar builds the bar.
Submenu& Submenu::item(std::string id, std::string label, std::string accelerator) {
  MenuEntry e;
  e.kind = MenuEntry::Kind::Item;
  e.id = std::move(id);
  e.label = std::move(label);
  e.accelerator = std::move(accelerator);
  entries_.push_back(std::move(e));
  return *this;
}

Submenu& Submenu::separator() {
  MenuEntry e;
  e.kind = MenuEntry::Kind::Separator;
  entries_.push_back(std::move(e));
  return *this;
}

// An empty label lets build_menu_bar show the predefined item's own mnemonic label. The item runs
// its fixed action instead of the menu handler.
Submenu& Submenu::predefined(PredefinedItem which, std::string label) {
  MenuEntry e;
  e.kind = MenuEntry::Kind::Predefined;
  e.predefined = which;
  e.label = std::move(label);
  entries_.push_back(std::move(e));
  return *this;
}

// Turns "Modifier+...+Key" into GTK's accelerator form, or "" when a modifier or the key is
// unknown. Splitting only when the current part is non-empty lets "+" be the key: "Ctrl++" splits
// into "Ctrl" and "+", giving "<Primary>plus". Likewise "CmdOrCtrl+Shift+S" gives
// "<Primary><Shift>s".
std::string accelerator_to_gtk(const std::string& accelerator) {
  if (accelerator.empty()) return "";
  std::vector<std::string> parts;
  std::string current;
  for (std::size_t i = 0; i < accelerator.size(); ++i) {
    char c = accelerator[i];
    // A "+" that ends the text or follows another "+" is the key itself.
    if (c == '+' && !current.empty()) {
      parts.push_back(current);
      current.clear();
    } else {
      current += c;
    }
  }
  if (!current.empty()) parts.push_back(current);
  if (parts.empty()) return "";
  std::string out;
  // Every part but the last is a modifier, matched without regard to case.
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    std::string m = parts[i];
    for (auto& ch : m) ch = static_cast<char>(g_ascii_tolower(ch));
    if (m == "cmdorctrl" || m == "commandorcontrol" || m == "ctrl" || m == "control") out += "<Primary>";
    else if (m == "shift") out += "<Shift>";
    else if (m == "alt" || m == "option") out += "<Alt>";
    else if (m == "cmd" || m == "command" || m == "super" || m == "meta") out += "<Super>";
    else return "";
  }
  std::string key = parts.back();
  std::string lower = key;
  for (auto& ch : lower) ch = static_cast<char>(g_ascii_tolower(ch));
  // Named and punctuation keys map to GDK key names, matched on the lowered text, so "PageUp" and
  // "pageup" both give Page_Up.
  static const std::pair<const char*, const char*> names[] = {
      {"plus", "plus"},       {"+", "plus"},           {"-", "minus"},         {"minus", "minus"},
      {"=", "equal"},         {"[", "bracketleft"},    {"]", "bracketright"},  {"backspace", "BackSpace"},
      {"delete", "Delete"},   {"enter", "Return"},     {"return", "Return"},   {"esc", "Escape"},
      {"escape", "Escape"},   {"space", "space"},      {"tab", "Tab"},         {",", "comma"},
      {".", "period"},        {"/", "slash"},          {";", "semicolon"},     {"'", "apostrophe"},
      {"`", "grave"},         {"\\", "backslash"},     {"up", "Up"},           {"down", "Down"},
      {"left", "Left"},       {"right", "Right"},      {"home", "Home"},       {"end", "End"},
      {"pageup", "Page_Up"},  {"pagedown", "Page_Down"}};
  std::string gtk_key;
  for (const auto& [from, to] : names) {
    if (lower == from) gtk_key = to;
  }
  if (gtk_key.empty()) {
    // A single letter or digit is used lowered ("S" becomes "s"). An "f" or "F" followed by a
    // digit becomes an F key name, so "f12" gives "F12".
    if (key.size() == 1 && g_ascii_isalnum(key[0])) gtk_key = std::string(1, static_cast<char>(g_ascii_tolower(key[0])));
    else if (lower.size() >= 2 && lower[0] == 'f' && g_ascii_isdigit(lower[1])) gtk_key = "F" + lower.substr(1);
    else return "";
  }
  out += gtk_key;
  guint k = 0;
  GdkModifierType mods{};
  // GTK has the last word: a name it does not know leaves k at 0, and the result is "".
  gtk_accelerator_parse(out.c_str(), &k, &mods);
  return k == 0 ? "" : out;
}

// Puts "_" before the first character matching the mnemonic regardless of case, and doubles each
// underscore already in the title so it shows as itself. For example, "my_file" with 'f' becomes
// "my___file", shown as "my_file" with f underlined. A mnemonic that is not a letter or digit, or
// is not in the title, gives "", and build_menu_bar then uses a plain label.
std::string mnemonic_label(const std::string& title, char mnemonic) {
  if (!g_ascii_isalnum(mnemonic)) return "";
  const auto at = std::find_if(title.begin(), title.end(), [mnemonic](char c) {
    return g_ascii_tolower(c) == g_ascii_tolower(mnemonic);
  });
  if (at == title.end()) return "";
  std::string out;
  for (auto it = title.begin(); it != title.end(); ++it) {
    if (it == at) out += '_';
    out += *it;
    if (*it == '_') out += '_';
  }
  return out;
}

namespace {

// Per-item data for the activate handler, owned by the signal connection. The app is held weakly,
// so an item outliving the app does nothing. rec goes to predefined_action, which checks that its
// window is still known.
struct MenuItemData {
  std::weak_ptr<AppImpl> app;
  WindowRec* rec;
  std::string id;
  bool predefined;
  PredefinedItem which;
};

// Mnemonic labels, used when a predefined entry has no label of its own; Minimize, Zoom and Close
// Window carry no mnemonic.
const char* predefined_label(PredefinedItem which) {
  switch (which) {
    case PredefinedItem::Cut: return "Cu_t";
    case PredefinedItem::Copy: return "_Copy";
    case PredefinedItem::Paste: return "_Paste";
    case PredefinedItem::SelectAll: return "Select _All";
    case PredefinedItem::Undo: return "_Undo";
    case PredefinedItem::Redo: return "_Redo";
    case PredefinedItem::Minimize: return "Minimize";
    case PredefinedItem::Zoom: return "Zoom";
    case PredefinedItem::CloseWindow: return "Close Window";
    case PredefinedItem::Quit: return "_Quit";
  }
  return "";
}

// Undo, Redo and Zoom fall to the default and get no accelerator.
const char* predefined_accel(PredefinedItem which) {
  switch (which) {
    case PredefinedItem::Cut: return "<Primary>x";
    case PredefinedItem::Copy: return "<Primary>c";
    case PredefinedItem::Paste: return "<Primary>v";
    case PredefinedItem::SelectAll: return "<Primary>a";
    case PredefinedItem::Minimize: return "<Primary>m";
    case PredefinedItem::CloseWindow: return "<Primary>w";
    case PredefinedItem::Quit: return "<Primary>q";
    default: return "";
  }
}

// With Shift held, a key such as "]" types another character ("}" on a US keyboard), and GTK
// matches menu accelerators by the character typed. So that Ctrl+Shift+] chooses the item shown
// as "Shift+Ctrl+]", the item also answers, unseen, to the characters that the key's
// positions on the keyboard type with Shift.
void add_shifted_accelerators(GtkWidget* item, GtkAccelGroup* accel, guint key, GdkModifierType mods) {
  if (!(mods & GDK_SHIFT_MASK)) return;
  GdkDisplay* display = gdk_display_get_default();
  GdkKeymap* keymap = display ? gdk_keymap_get_for_display(display) : nullptr;
  GdkKeymapKey* keys = nullptr;
  gint n = 0;
  // Only positions that type the key without Shift (level 0) are used, each translated with Shift
  // in the same group. Letters add nothing, since their shifted keyval lowers back to the key. The
  // set stops a character reachable from several positions from being added twice. No check is
  // made here for another item already answering to the key.
  if (!keymap || !gdk_keymap_get_entries_for_keyval(keymap, key, &keys, &n)) return;
  std::set<guint> added;
  for (gint i = 0; i < n; ++i) {
    if (keys[i].level != 0) continue;
    guint shifted = 0;
    if (!gdk_keymap_translate_keyboard_state(keymap, keys[i].keycode, GDK_SHIFT_MASK, keys[i].group, &shifted,
                                             nullptr, nullptr, nullptr)) {
      continue;
    }
    if (shifted == 0 || shifted == key || gdk_keyval_to_lower(shifted) == key || !added.insert(shifted).second) {
      continue;
    }
    gtk_widget_add_accelerator(item, "activate", accel, shifted, mods, GtkAccelFlags(0));
  }
  g_free(keys);
}

// The other way round: an item whose key the keyboard types only with Shift,
// such as "+" (Shift and "=" on a US keyboard). People press Ctrl and the key
// that shows it, without Shift, so the item also answers, unseen, to the
// character that key types without Shift, unless another item answers to it.
void add_unshifted_accelerators(GtkWidget* item, GtkAccelGroup* accel, guint key, GdkModifierType mods) {
  if (mods & GDK_SHIFT_MASK) return;
  GdkDisplay* display = gdk_display_get_default();
  GdkKeymap* keymap = display ? gdk_keymap_get_for_display(display) : nullptr;
  GdkKeymapKey* keys = nullptr;
  gint n = 0;
  if (!keymap || !gdk_keymap_get_entries_for_keyval(keymap, key, &keys, &n)) return;
  bool typed_without_shift = false;
  // If any position types the key without Shift, the loop below does not run and nothing is added.
  for (gint i = 0; i < n; ++i) typed_without_shift = typed_without_shift || keys[i].level == 0;
  std::set<guint> added;
  for (gint i = 0; i < n && !typed_without_shift; ++i) {
    if (keys[i].level != 1) continue;
    guint plain = 0;
    if (!gdk_keymap_translate_keyboard_state(keymap, keys[i].keycode, GdkModifierType(0), keys[i].group, &plain,
                                             nullptr, nullptr, nullptr)) {
      continue;
    }
    guint taken = 0;
    // taken is the number of entries with this key and these modifiers, including unseen keys
    // added earlier. For "<Primary>plus", where plus is Shift and "=", plain is equal, and Ctrl+=
    // is added only when free.
    gtk_accel_group_query(accel, plain, mods, &taken);
    if (plain == 0 || plain == key || taken != 0 || !added.insert(plain).second) continue;
    gtk_widget_add_accelerator(item, "activate", accel, plain, mods, GtkAccelFlags(0));
  }
  g_free(keys);
}

// The keypad's keys do what their twins on the main keyboard do: Ctrl and the
// keypad's "+" choose the item shown as "Ctrl++". The item also answers,
// unseen, to the twin on the keypad, unless another item answers to it.
guint keypad_twin(guint key) {
  // Digits map by offset, so GDK_KEY_5 gives GDK_KEY_KP_5; 0 means the key has no keypad twin.
  if (key >= GDK_KEY_0 && key <= GDK_KEY_9) return GDK_KEY_KP_0 + (key - GDK_KEY_0);
  switch (key) {
    case GDK_KEY_plus: return GDK_KEY_KP_Add;
    case GDK_KEY_minus: return GDK_KEY_KP_Subtract;
    case GDK_KEY_asterisk: return GDK_KEY_KP_Multiply;
    case GDK_KEY_slash: return GDK_KEY_KP_Divide;
    case GDK_KEY_equal: return GDK_KEY_KP_Equal;
    case GDK_KEY_period: return GDK_KEY_KP_Decimal;
    default: return 0;
  }
}

void add_keypad_accelerators(GtkWidget* item, GtkAccelGroup* accel, guint key, GdkModifierType mods) {
  guint twin = keypad_twin(key);
  if (twin == 0) return;
  guint taken = 0;
  // The twin keeps the item's modifiers and is added only when no entry has that key and those
  // modifiers.
  gtk_accel_group_query(accel, twin, mods, &taken);
  if (taken == 0) gtk_widget_add_accelerator(item, "activate", accel, twin, mods, GtkAccelFlags(0));
}

// Select All goes through the page's bridge, which leaves it to a focused text
// field or hands it to the page (bridge.js); a page without the bridge gets the
// web view's own select-all.
void select_all(WebKitWebView* view) {
  if (!view) return;
  // The script's result is dropped. Any evaluation error, not only a missing bridge, falls back to
  // the editing command.
  webkit_web_view_evaluate_javascript(
      view, "window.__HOSTKIT__.__selectAll()", -1, nullptr, nullptr, nullptr,
      [](GObject* object, GAsyncResult* result, gpointer) {
        GError* error = nullptr;
        JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(object), result, &error);
        if (value) g_object_unref(value);
        if (!error) return;
        g_error_free(error);
        webkit_web_view_execute_editing_command(WEBKIT_WEB_VIEW(object), WEBKIT_EDITING_COMMAND_SELECT_ALL);
      },
      nullptr);
}

void on_menu_item(GtkMenuItem*, gpointer data) {
  auto* d = static_cast<MenuItemData*>(data);
  // When the app is gone, the activation is ignored. Predefined items never reach menu_handler,
  // and an ordinary item does nothing when no menu_handler is set.
  auto app = d->app.lock();
  if (!app) return;
  if (d->predefined) {
    app->predefined_action(d->which, d->rec);
    return;
  }
  if (app->menu_handler) {
    AppHandle handle(app);
    app->menu_handler(handle, d->id);
  }
}

}  // namespace

void AppImpl::predefined_action(PredefinedItem which, WindowRec* rec) {
  // Does nothing unless find still knows the window. Editing commands also do nothing without a
  // web view, and Zoom toggles between maximized and normal.
  if (!find(rec->window)) return;
  auto edit = [&](const char* command) {
    if (rec->view) webkit_web_view_execute_editing_command(rec->view, command);
  };
  switch (which) {
    case PredefinedItem::Cut: edit(WEBKIT_EDITING_COMMAND_CUT); break;
    case PredefinedItem::Copy: edit(WEBKIT_EDITING_COMMAND_COPY); break;
    case PredefinedItem::Paste: edit(WEBKIT_EDITING_COMMAND_PASTE); break;
    case PredefinedItem::SelectAll: select_all(rec->view); break;
    case PredefinedItem::Undo: edit(WEBKIT_EDITING_COMMAND_UNDO); break;
    case PredefinedItem::Redo: edit(WEBKIT_EDITING_COMMAND_REDO); break;
    case PredefinedItem::Minimize: gtk_window_iconify(rec->window); break;
    case PredefinedItem::Zoom:
      if (gtk_window_is_maximized(rec->window)) gtk_window_unmaximize(rec->window);
      else gtk_window_maximize(rec->window);
      break;
    case PredefinedItem::CloseWindow: gtk_window_close(rec->window); break;
    case PredefinedItem::Quit: request_exit(std::nullopt); break;
  }
}

// Builds one GtkMenuBar with a top-level item per submenu, whose menu uses accel, and an item per
// entry connected to on_menu_item. Shown accelerators are added as each item is made; the unseen
// extra keys are added only after every item exists.
GtkWidget* AppImpl::build_menu_bar(const Menu& menu, GtkAccelGroup* accel, WindowRec* rec) {
  GtkWidget* bar = gtk_menu_bar_new();
  // Keys that items answer to unseen come last, so that they never take a key another item shows.
  struct Accelerator {
    GtkWidget* item;
    guint key;
    GdkModifierType mods;
  };
  std::vector<Accelerator> shown;
  for (const auto& sub : menu.submenus) {
    const std::string mnemonic = mnemonic_label(sub.title(), sub.mnemonic());
    GtkWidget* top = mnemonic.empty() ? gtk_menu_item_new_with_label(sub.title().c_str())
                                      : gtk_menu_item_new_with_mnemonic(mnemonic.c_str());
    GtkWidget* list = gtk_menu_new();
    gtk_menu_set_accel_group(GTK_MENU(list), accel);
    for (const auto& e : sub.entries()) {
      if (e.kind == MenuEntry::Kind::Separator) {
        gtk_menu_shell_append(GTK_MENU_SHELL(list), gtk_separator_menu_item_new());
        continue;
      }
      bool predefined = e.kind == MenuEntry::Kind::Predefined;
      std::string label = !e.label.empty() ? e.label : predefined_label(e.predefined);
      // A predefined entry without its own label uses the mnemonic label; a caller's label is
      // shown literally, underscores included.
      GtkWidget* item = predefined && e.label.empty() ? gtk_menu_item_new_with_mnemonic(label.c_str())
                                                      : gtk_menu_item_new_with_label(label.c_str());
      gtk_widget_set_sensitive(item, e.enabled);
      std::string accelerator = predefined ? predefined_accel(e.predefined) : accelerator_to_gtk(e.accelerator);
      if (!accelerator.empty()) {
        guint key = 0;
        GdkModifierType mods{};
        // An accelerator GTK cannot parse leaves key at 0, so the item gets no key and is not
        // listed in shown.
        gtk_accelerator_parse(accelerator.c_str(), &key, &mods);
        if (key != 0) {
          gtk_widget_add_accelerator(item, "activate", accel, key, mods, GTK_ACCEL_VISIBLE);
          shown.push_back({item, key, mods});
        }
      }
      // weak_from_this needs this AppImpl to be owned by a shared_ptr; otherwise the pointer is
      // empty and every activation is ignored.
      auto* data = new MenuItemData{weak_from_this(), rec, e.id, predefined, e.predefined};
      g_signal_connect_data(item, "activate", G_CALLBACK(on_menu_item), data,
                            [](gpointer p, GClosure*) { delete static_cast<MenuItemData*>(p); }, GConnectFlags(0));
      gtk_menu_shell_append(GTK_MENU_SHELL(list), item);
    }
    gtk_menu_item_set_submenu(GTK_MENU_ITEM(top), list);
    gtk_menu_shell_append(GTK_MENU_SHELL(bar), top);
  }
  // Items are visited in menu order, and each adds shifted, then unshifted, then keypad keys. So
  // when two items could take the same unshifted or keypad key, the earlier one gets it.
  for (const auto& a : shown) {
    add_shifted_accelerators(a.item, accel, a.key, a.mods);
    add_unshifted_accelerators(a.item, accel, a.key, a.mods);
    add_keypad_accelerators(a.item, accel, a.key, a.mods);
  }
  return bar;
}

}  // namespace hostkit
