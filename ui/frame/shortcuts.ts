// The page's keyboard shortcuts, listened to on the whole window after the
// focused element has seen the key. "Mod" is Command or Control, either one.
// A consumed key has its default prevented, so that in the desktop host the
// native menu item with the same accelerator does not act as well.
import type { FrameActions } from "./frameActions";
import { typedIntoTextField } from "../host/textFieldExit";

/** The parts of a keyboard event the shortcuts read. */
export interface ShortcutEvent {
  key: string;
  shiftKey: boolean;
  ctrlKey: boolean;
  metaKey: boolean;
  altKey: boolean;
  target: EventTarget | null;
  /** When the key was made; a key made before the focus left a text field was typed into it. */
  timeStamp?: number;
  preventDefault: () => void;
}

export interface ShortcutOptions {
  /** In the desktop host Mod+P is left to the native "Print…" item. */
  nativeHost: boolean;
}

/** Runs the shortcut of the key, if any; true when the key was consumed. */
export function handleShortcutKey(e: ShortcutEvent, a: FrameActions, { nativeHost }: ShortcutOptions): boolean {
  // Keys typed into a text field edit its text, also when they are handled after the focus left it.
  if (typedIntoTextField(e)) return false;
  const consume = (run: () => unknown) => {
    e.preventDefault();
    void run();
    return true;
  };
  if (e.metaKey || e.ctrlKey) {
    // Shift counts only for Z, S and G; Mod+Shift+O, N, D and A act as without it.
    switch (e.key.toLowerCase()) {
      case "z":
        return consume(e.shiftKey ? a.editor.redoEdit : a.editor.undoEdit);
      case "s":
        return consume(() => a.flows.saveDiagram(e.shiftKey));
      case "p":
        if (nativeHost) break;
        return consume(() => a.exports.printPage());
      case "o":
        return consume(() => a.flows.openDiagram());
      case "n":
        return consume(() => a.flows.newDiagram());
      case "d":
        return consume(a.editor.duplicateSelection);
      case "g":
        return consume(e.shiftKey ? a.editor.ungroupSelection : a.editor.groupSelection);
      case "a":
        return consume(a.editor.selectAll);
    }
  }
  // Delete and Backspace act whatever modifiers are held.
  if (e.key === "Delete" || e.key === "Backspace") return consume(a.editor.deleteSelection);
  // The tool letters compare the key exactly (Cmd+V picks the select tool too, and is left to the
  // paste); they set the tool alone, keeping the active stencil. A letter held with Alt belongs to the
  // menu bar, which opens its menu: the tool stays.
  if (e.altKey && e.key.length === 1) return false;
  switch (e.key) {
    case "v":
      a.editor.setTool("select");
      break;
    case "h":
      a.editor.setTool("pan");
      break;
    case "l":
      a.editor.setTool("connector");
      break;
    case "t":
      a.editor.setTool("text");
      break;
    case "Escape":
      a.editor.escape();
      break;
  }
  return false;
}
