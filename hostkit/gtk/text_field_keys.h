// The editing keys that a text field of the page keeps while it has the focus.
#pragma once

#include <gtk/gtk.h>

namespace hostkit {

enum class TextFieldKey {
  None,  // not an editing key: the window's accelerators may have it
  Undo,  // Ctrl+Z
  Redo,  // Ctrl+Shift+Z
  Kept,  // Backspace, Delete: whatever the web view did with them, the menu does not get them
};

// What a key press is to a focused text field.
TextFieldKey text_field_key(const GdkEventKey* event);

}  // namespace hostkit
