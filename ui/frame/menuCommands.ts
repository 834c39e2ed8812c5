// The native menu's items: what each identifier does. The shell sends the
// identifier of the chosen item as the event "app-menu"; the frame runs it
// here with the state current when it arrives. Items no identifier of which
// is listed here, and the standard items (Cut, Copy, Paste, Select All,
// Minimize, Zoom, Close) that the web view and the shell handle, never arrive.
import type { FrameActions } from "./frameActions";
import { isPaletteId } from "./appearance";

type Run = (a: FrameActions) => void;

/** Every identifier the native menu sends, with its action. */
export const MENU_COMMANDS: Readonly<Record<string, Run>> = {
  "file-new": (a) => void a.flows.newDiagram(),
  "file-new-template": (a) => a.dialogs.openTemplates(),
  "file-open": (a) => void a.flows.openDiagram(),
  "file-open-recent": (a) => a.dialogs.openRecent(),
  "file-save": (a) => void a.flows.saveDiagram(false),
  "file-save-as": (a) => void a.flows.saveDiagram(true),
  "file-export-png": (a) => void a.exports.exportPage("png"),
  "file-export-svg": (a) => void a.exports.exportPage("svg"),
  "file-export-pdf": (a) => void a.exports.exportPage("pdf"),
  "file-print": (a) => void a.exports.printPage(),

  "edit-undo": (a) => a.editor.undoEdit(),
  "edit-redo": (a) => a.editor.redoEdit(),
  "edit-duplicate": (a) => a.editor.duplicateSelection(),
  "edit-delete": (a) => a.editor.deleteSelection(),

  "view-zoom-in": (a) => a.editor.zoomIn(),
  "view-zoom-out": (a) => a.editor.zoomOut(),
  "view-zoom-0": (a) => a.editor.zoomActualSize(),
  "view-zoom-fit": (a) => a.editor.zoomToFit(),
  "view-grid": (a) => a.editor.toggleGrid(),
  "view-snap": (a) => a.editor.toggleSnap(),
  "view-guides": (a) => a.editor.toggleGuides(),
  "view-appearance-light": (a) => a.setAppearance("light"),
  "view-appearance-dark": (a) => a.setAppearance("dark"),
  "view-appearance-system": (a) => a.setAppearance("system"),
  // view-palette-<id> follows the prefix rule of handleMenuCommand.

  "insert-rect": (a) => a.editor.insertShapeKind("rect"),
  "insert-round-rect": (a) => a.editor.insertShapeKind("round-rect"),
  "insert-ellipse": (a) => a.editor.insertShapeKind("ellipse"),
  "insert-diamond": (a) => a.editor.insertShapeKind("diamond"),
  "insert-text": (a) => a.editor.setTool("text"),
  "insert-connector": (a) => a.editor.setTool("connector"),
  "insert-page": (a) => a.editor.addPage(),

  "arrange-front": (a) => a.editor.bringToFront(),
  "arrange-back": (a) => a.editor.sendToBack(),
  "arrange-group": (a) => a.editor.groupSelection(),
  "arrange-ungroup": (a) => a.editor.ungroupSelection(),
  "arrange-align-left": (a) => a.editor.alignSelection("left"),
  "arrange-align-center": (a) => a.editor.alignSelection("center"),
  "arrange-align-right": (a) => a.editor.alignSelection("right"),
  "arrange-align-top": (a) => a.editor.alignSelection("top"),
  "arrange-align-middle": (a) => a.editor.alignSelection("middle"),
  "arrange-align-bottom": (a) => a.editor.alignSelection("bottom"),
  "arrange-distribute-h": (a) => a.editor.distributeSelection("horizontal"),
  "arrange-distribute-v": (a) => a.editor.distributeSelection("vertical"),
  "arrange-layout-tb": (a) => a.editor.runLayout("tb"),
  "arrange-layout-lr": (a) => a.editor.runLayout("lr"),
  "arrange-layout-mind": (a) => a.editor.runLayout("mind"),

  "format-bold": (a) => a.editor.toggleTextStyle("bold"),
  "format-italic": (a) => a.editor.toggleTextStyle("italic"),
  "format-connector-straight": (a) => a.editor.setConnectorKind("straight"),
  "format-connector-elbow": (a) => a.editor.setConnectorKind("elbow"),
  "format-connector-curve": (a) => a.editor.setConnectorKind("curve"),

  "help-tips": (a) => a.dialogs.openTips(),
  "help-account": (a) => a.dialogs.openAccount(),
  "help-about": (a) => a.dialogs.openAbout(),
};

export const PALETTE_MENU_PREFIX = "view-palette-";

/** Runs the action of a menu item identifier; an identifier without one does nothing. */
export function handleMenuCommand(id: string, actions: FrameActions): void {
  const run = Object.prototype.hasOwnProperty.call(MENU_COMMANDS, id) ? MENU_COMMANDS[id] : undefined;
  if (run) {
    run(actions);
    return;
  }
  if (id.startsWith(PALETTE_MENU_PREFIX)) {
    const palette = id.slice(PALETTE_MENU_PREFIX.length);
    if (isPaletteId(palette)) actions.setPalette(palette);
  }
}
