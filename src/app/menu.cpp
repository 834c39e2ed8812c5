// The application's menu bar: every submenu with the letter that opens it with
// Alt (File and Format have their own), item identifier, label and
// accelerator, in order. The page decides what each identifier does; a choice
// only reaches it as the event "app-menu".
#include "shell.h"

namespace tq {

using hostkit::PredefinedItem;
using hostkit::Submenu;

// Builds the bar in the order its menus appear. The identifiers are what the page receives, so
// renaming one here changes what the page is sent.
hostkit::Menu app_menu_tree(const std::string& product_name) {
  hostkit::Menu menu;
  // The closing Close entry is a predefined item given its label here, not an identifier of the
  // page's.
  menu.add(Submenu("File", 'F')
               .item("file-new", "New", "CmdOrCtrl+N")
               .item("file-new-template", "New from Template…")
               .item("file-open", "Open…", "CmdOrCtrl+O")
               .item("file-open-recent", "Open Recent…")
               .separator()
               .item("file-save", "Save", "CmdOrCtrl+S")
               .item("file-save-as", "Save As…", "CmdOrCtrl+Shift+S")
               .separator()
               .item("file-export-png", "Export PNG…")
               .item("file-export-svg", "Export SVG…")
               .item("file-export-pdf", "Export PDF…")
               .item("file-print", "Print…", "CmdOrCtrl+P")
               .separator()
               .predefined(PredefinedItem::CloseWindow, "Close"));
  // Cut, Copy, Paste and Select All are predefined items with no identifier. Delete is bound to
  // Backspace.
  menu.add(Submenu("Edit", 'E')
               .item("edit-undo", "Undo", "CmdOrCtrl+Z")
               .item("edit-redo", "Redo", "CmdOrCtrl+Shift+Z")
               .separator()
               .predefined(PredefinedItem::Cut)
               .predefined(PredefinedItem::Copy)
               .predefined(PredefinedItem::Paste)
               .item("edit-duplicate", "Duplicate", "CmdOrCtrl+D")
               .item("edit-delete", "Delete", "Backspace")
               .predefined(PredefinedItem::SelectAll));
  // Actual Size takes CmdOrCtrl+0 and Zoom to Fit CmdOrCtrl+1. The appearance and theme entries
  // are plain items, each with an identifier of its own.
  menu.add(Submenu("View", 'V')
               .item("view-zoom-in", "Zoom In", "CmdOrCtrl+Plus")
               .item("view-zoom-out", "Zoom Out", "CmdOrCtrl+-")
               .item("view-zoom-0", "Actual Size", "CmdOrCtrl+0")
               .item("view-zoom-fit", "Zoom to Fit", "CmdOrCtrl+1")
               .separator()
               .item("view-grid", "Show Grid")
               .item("view-snap", "Snap to Grid")
               .item("view-guides", "Smart Guides")
               .separator()
               .item("view-appearance-light", "Light Appearance")
               .item("view-appearance-dark", "Dark Appearance")
               .item("view-appearance-system", "System Appearance")
               .separator()
               .item("view-palette-velmora", "Theme: Velmora")
               .item("view-palette-warm", "Theme: Warm")
               .item("view-palette-windows", "Theme: Windows")
               .item("view-palette-mac", "Theme: Mac")
               .item("view-palette-pineapple", "Theme: Pineapple")
               .item("view-palette-matrix", "Theme: Matrix")
               .item("view-palette-miami", "Theme: Miami"));
  // None of the Insert items has an accelerator.
  menu.add(Submenu("Insert", 'I')
               .item("insert-rect", "Rectangle")
               .item("insert-round-rect", "Rounded Rectangle")
               .item("insert-ellipse", "Ellipse")
               .item("insert-diamond", "Diamond")
               .item("insert-text", "Text")
               .item("insert-connector", "Connector")
               .separator()
               .item("insert-page", "Page"));
  // The bracket accelerators pair with Shift: front uses ] and back uses [. Grouping uses G, with
  // Shift to ungroup.
  menu.add(Submenu("Arrange", 'A')
               .item("arrange-front", "Bring to Front", "CmdOrCtrl+Shift+]")
               .item("arrange-back", "Send to Back", "CmdOrCtrl+Shift+[")
               .separator()
               .item("arrange-group", "Group", "CmdOrCtrl+G")
               .item("arrange-ungroup", "Ungroup", "CmdOrCtrl+Shift+G")
               .separator()
               .item("arrange-align-left", "Align Left")
               .item("arrange-align-center", "Align Center")
               .item("arrange-align-right", "Align Right")
               .item("arrange-align-top", "Align Top")
               .item("arrange-align-middle", "Align Middle")
               .item("arrange-align-bottom", "Align Bottom")
               .item("arrange-distribute-h", "Distribute Horizontally")
               .item("arrange-distribute-v", "Distribute Vertically")
               .separator()
               .item("arrange-layout-tb", "Auto-Layout: Top to Bottom")
               .item("arrange-layout-lr", "Auto-Layout: Left to Right")
               .item("arrange-layout-mind", "Auto-Layout: Mind Map"));
  // Format opens with Alt+'o', not 'F', which File already uses.
  menu.add(Submenu("Format", 'o')
               .item("format-bold", "Bold", "CmdOrCtrl+B")
               .item("format-italic", "Italic", "CmdOrCtrl+I")
               .separator()
               .item("format-connector-straight", "Straight Connector")
               .item("format-connector-elbow", "Elbow Connector")
               .item("format-connector-curve", "Curve Connector"));
  // Window holds only predefined items, so none of its choices carries an identifier of the
  // page's.
  menu.add(Submenu("Window", 'W')
               .predefined(PredefinedItem::Minimize)
               .predefined(PredefinedItem::Zoom)
               .separator()
               .predefined(PredefinedItem::CloseWindow, "Close"));
  // The About label takes the product name passed in, so it follows the configuration.
  menu.add(Submenu("Help", 'H')
               .item("help-tips", "Show Tips")
               .item("help-account", "Haldenor Account…")
               .item("help-about", "About " + product_name));
  return menu;
}

// Only the menu is set; every other part of the result keeps its default.
hostkit::MenuResult build_app_menu(hostkit::AppHandle& app) {
  hostkit::MenuResult result;
  result.menu = app_menu_tree(app.config().product_name);
  return result;
}

// Forwards the chosen identifier as the event's payload, without checking it against the tree.
void on_app_menu_event(hostkit::AppHandle& app, const std::string& id) {
  // Delivery is best effort: a choice made before the page listens is lost.
  app.emit("app-menu", id);
}

}  // namespace tq
