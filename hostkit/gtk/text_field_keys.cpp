// A text field edits with these keys, as GTK's own text widgets do, so none of
// them may choose a menu item while it has the focus. The web view binds no key
// to undo and redo: they come back from it unused and are carried out here.
// Backspace and Delete come back unused from a field the web view does not
// edit (a read-only one), where Backspace would otherwise choose the menu's
// Delete. Select all, cut, copy and paste need nothing here: the web view
// takes those keys in every text field, editable or not.

#include "text_field_keys.h"

namespace hostkit {

TextFieldKey text_field_key(const GdkEventKey* event) {
  switch (event->keyval) {
    case GDK_KEY_BackSpace:
    case GDK_KEY_Delete:
    case GDK_KEY_KP_Delete:
      return TextFieldKey::Kept;
    default:
      break;
  }
  const guint mods = event->state & gtk_accelerator_get_default_mod_mask();
  if ((mods & ~GDK_SHIFT_MASK) != GDK_CONTROL_MASK || gdk_keyval_to_lower(event->keyval) != GDK_KEY_z) {
    return TextFieldKey::None;
  }
  return (mods & GDK_SHIFT_MASK) ? TextFieldKey::Redo : TextFieldKey::Undo;
}

}  // namespace hostkit
