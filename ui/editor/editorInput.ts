// How menu choices, keyboard shortcuts and the stage's context menu reach the
// editing commands. Only the editor's own entries live here; file, export,
// appearance and dialog entries belong to the application frame, which routes
// everything else and falls back to these for the editor's.
import type { Editor } from "./workingState";
import type { MenuItemSpec } from "../frame/contextMenu";
import { isTextInputTarget } from "./surface";

/** The entries of the stage's context menu; they act on the selection as it stands. */
export function stageMenuItems(editor: Editor, selection: readonly string[]): MenuItemSpec[] {
  return [
    { kind: "item", id: "cut-front", label: "Bring to Front", onSelect: editor.bringToFront },
    { kind: "item", id: "cut-back", label: "Send to Back", onSelect: editor.sendToBack },
    { kind: "sep", id: "cut-sep-1" },
    { kind: "item", id: "cut-dup", label: "Duplicate", shortcut: "⌘D", disabled: selection.length === 0, onSelect: editor.duplicateSelection },
    { kind: "item", id: "cut-del", label: "Delete", disabled: selection.length === 0, onSelect: editor.deleteSelection },
    { kind: "sep", id: "cut-sep-2" },
    { kind: "item", id: "cut-group", label: "Group", disabled: selection.length < 2, onSelect: editor.groupSelection },
    { kind: "item", id: "cut-ungroup", label: "Ungroup", onSelect: editor.ungroupSelection },
  ];
}

/** Runs the editor's command for a menu item identifier; false when the identifier is not the editor's. */
export function editorMenuCommand(id: string, editor: Editor): boolean {
  const align: Record<string, "left" | "center" | "right" | "top" | "middle" | "bottom"> = {
    "arrange-align-left": "left",
    "arrange-align-center": "center",
    "arrange-align-right": "right",
    "arrange-align-top": "top",
    "arrange-align-middle": "middle",
    "arrange-align-bottom": "bottom",
  };
  if (id in align) {
    editor.alignSelection(align[id]);
    return true;
  }
  switch (id) {
    case "edit-undo":
      editor.undoEdit();
      return true;
    case "edit-redo":
      editor.redoEdit();
      return true;
    case "edit-duplicate":
      editor.duplicateSelection();
      return true;
    case "edit-delete":
      editor.deleteSelection();
      return true;
    case "view-zoom-in":
      editor.zoomIn();
      return true;
    case "view-zoom-out":
      editor.zoomOut();
      return true;
    case "view-zoom-0":
      editor.zoomActualSize();
      return true;
    case "view-zoom-fit":
      editor.zoomToFit();
      return true;
    case "view-grid":
      editor.toggleGrid();
      return true;
    case "view-snap":
      editor.toggleSnap();
      return true;
    case "view-guides":
      editor.toggleGuides();
      return true;
    case "insert-rect":
    case "insert-round-rect":
    case "insert-ellipse":
    case "insert-diamond":
      editor.insertShapeKind(id.slice("insert-".length) as "rect" | "round-rect" | "ellipse" | "diamond");
      return true;
    case "insert-text":
      editor.setTool("text");
      return true;
    case "insert-connector":
      editor.setTool("connector");
      return true;
    case "insert-page":
      editor.addPage();
      return true;
    case "arrange-front":
      editor.bringToFront();
      return true;
    case "arrange-back":
      editor.sendToBack();
      return true;
    case "arrange-group":
      editor.groupSelection();
      return true;
    case "arrange-ungroup":
      editor.ungroupSelection();
      return true;
    case "arrange-distribute-h":
      editor.distributeSelection("horizontal");
      return true;
    case "arrange-distribute-v":
      editor.distributeSelection("vertical");
      return true;
    case "arrange-layout-tb":
      editor.runLayout("tb");
      return true;
    case "arrange-layout-lr":
      editor.runLayout("lr");
      return true;
    case "arrange-layout-mind":
      editor.runLayout("mind");
      return true;
    case "format-bold":
      editor.toggleTextStyle("bold");
      return true;
    case "format-italic":
      editor.toggleTextStyle("italic");
      return true;
    case "format-connector-straight":
      editor.setConnectorKind("straight");
      return true;
    case "format-connector-elbow":
      editor.setConnectorKind("elbow");
      return true;
    case "format-connector-curve":
      editor.setConnectorKind("curve");
      return true;
    default:
      return false;
  }
}

export interface ShortcutEvent {
  key: string;
  shiftKey: boolean;
  ctrlKey: boolean;
  metaKey: boolean;
  target: EventTarget | null;
  preventDefault: () => void;
}

/**
 * The editor's keyboard shortcuts (undo, redo, duplicate, group, select all,
 * delete, tool letters, Escape). Keys typed into text inputs are left alone.
 * Returns true when the key was consumed (its default then prevented).
 */
export function editorShortcut(e: ShortcutEvent, editor: Editor): boolean {
  if (isTextInputTarget(e)) return false;
  const mod = e.metaKey || e.ctrlKey;
  const key = mod ? e.key.toLowerCase() : e.key;
  const consume = (run: () => void) => {
    e.preventDefault();
    run();
    return true;
  };
  if (mod && key === "z") return consume(e.shiftKey ? editor.redoEdit : editor.undoEdit);
  if (mod && key === "d") return consume(editor.duplicateSelection);
  if (mod && key === "g") return consume(e.shiftKey ? editor.ungroupSelection : editor.groupSelection);
  if (mod && key === "a") return consume(editor.selectAll);
  // Delete and Backspace act whatever modifiers are held (the key value is not lower-cased for them).
  if (e.key === "Delete" || e.key === "Backspace") return consume(editor.deleteSelection);
  // The tool letters compare the key value exactly and test no modifier (Cmd+V picks the select tool too).
  // They set the tool alone: only the toolbar's choice and Escape clear the active stencil.
  switch (e.key) {
    case "v":
      editor.setTool("select");
      return false;
    case "h":
      editor.setTool("pan");
      return false;
    case "l":
      editor.setTool("connector");
      return false;
    case "t":
      editor.setTool("text");
      return false;
    case "Escape":
      editor.escape();
      return false;
    default:
      return false;
  }
}
