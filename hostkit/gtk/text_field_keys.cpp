// A text field edits with these keys, as GTK's own text widgets do, so none of
// them may choose a menu item while it has the focus. The web view binds no key
// to undo and redo; the others it has already carried out when they come back
// unused.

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
  if ((mods & ~GDK_SHIFT_MASK) != GDK_CONTROL_MASK) return TextFieldKey::None;
  switch (gdk_keyval_to_lower(event->keyval)) {
    case GDK_KEY_z:
      return (mods & GDK_SHIFT_MASK) ? TextFieldKey::Redo : TextFieldKey::Undo;
    case GDK_KEY_a:
    case GDK_KEY_x:
    case GDK_KEY_c:
    case GDK_KEY_v:
      return TextFieldKey::Kept;
    default:
      return TextFieldKey::None;
  }
}

}  // namespace hostkit
