// The stage's context menu: its entries and the editing commands they run.
// Menu choices and keyboard shortcuts are routed by the application frame
// (ui/frame/menuCommands.ts and ui/frame/shortcuts.ts).
import type { Editor } from "./workingState";
import type { MenuItemSpec } from "../host/menuItemSpec";
import { modShortcut } from "../host/shortcutLabel";

/** The entries of the stage's context menu; they act on the selection as it stands. */
export function stageMenuItems(editor: Editor, selection: readonly string[]): MenuItemSpec[] {
  return [
    { kind: "item", id: "cut-front", label: "Bring to Front", onSelect: editor.bringToFront },
    { kind: "item", id: "cut-back", label: "Send to Back", onSelect: editor.sendToBack },
    { kind: "sep", id: "cut-sep-1" },
    { kind: "item", id: "cut-dup", label: "Duplicate", shortcut: modShortcut("D"), disabled: selection.length === 0, onSelect: editor.duplicateSelection },
    { kind: "item", id: "cut-del", label: "Delete", disabled: selection.length === 0, onSelect: editor.deleteSelection },
    { kind: "sep", id: "cut-sep-2" },
    { kind: "item", id: "cut-group", label: "Group", disabled: selection.length < 2, onSelect: editor.groupSelection },
    { kind: "item", id: "cut-ungroup", label: "Ungroup", onSelect: editor.ungroupSelection },
  ];
}
