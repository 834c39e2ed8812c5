import { describe, expect, it, vi } from "vitest";
import { addObject, createShape, currentPage, pageShapes } from "../model/document";
import { frameHarness } from "./frameHarness.testing";
import type { FrameHarness } from "./frameHarness.testing";
import { handleMenuCommand, MENU_COMMANDS } from "./menuCommands";

/** Every identifier of the native menu, with what it must start: an editor command or a recorded frame action, and its arguments. */
const MENU: Array<[string, string, unknown[]]> = [
  ["file-new", "flows.newDiagram", []],
  ["file-new-template", "dialogs.openTemplates", []],
  ["file-open", "flows.openDiagram", []],
  ["file-open-recent", "dialogs.openRecent", []],
  ["file-save", "flows.saveDiagram", [false]],
  ["file-save-as", "flows.saveDiagram", [true]],
  ["file-export-png", "exports.exportPage", ["png"]],
  ["file-export-svg", "exports.exportPage", ["svg"]],
  ["file-export-pdf", "exports.exportPage", ["pdf"]],
  ["file-print", "exports.printPage", []],
  ["edit-undo", "editor.undoEdit", []],
  ["edit-redo", "editor.redoEdit", []],
  ["edit-duplicate", "editor.duplicateSelection", []],
  ["edit-delete", "editor.deleteSelection", []],
  ["view-zoom-in", "editor.zoomIn", []],
  ["view-zoom-out", "editor.zoomOut", []],
  ["view-zoom-0", "editor.zoomActualSize", []],
  ["view-zoom-fit", "editor.zoomToFit", []],
  ["view-grid", "editor.toggleGrid", []],
  ["view-snap", "editor.toggleSnap", []],
  ["view-guides", "editor.toggleGuides", []],
  ["view-appearance-light", "setAppearance", ["light"]],
  ["view-appearance-dark", "setAppearance", ["dark"]],
  ["view-appearance-system", "setAppearance", ["system"]],
  ["insert-rect", "editor.insertShapeKind", ["rect"]],
  ["insert-round-rect", "editor.insertShapeKind", ["round-rect"]],
  ["insert-ellipse", "editor.insertShapeKind", ["ellipse"]],
  ["insert-diamond", "editor.insertShapeKind", ["diamond"]],
  ["insert-text", "editor.setTool", ["text"]],
  ["insert-connector", "editor.setTool", ["connector"]],
  ["insert-page", "editor.addPage", []],
  ["arrange-front", "editor.bringToFront", []],
  ["arrange-back", "editor.sendToBack", []],
  ["arrange-group", "editor.groupSelection", []],
  ["arrange-ungroup", "editor.ungroupSelection", []],
  ["arrange-align-left", "editor.alignSelection", ["left"]],
  ["arrange-align-center", "editor.alignSelection", ["center"]],
  ["arrange-align-right", "editor.alignSelection", ["right"]],
  ["arrange-align-top", "editor.alignSelection", ["top"]],
  ["arrange-align-middle", "editor.alignSelection", ["middle"]],
  ["arrange-align-bottom", "editor.alignSelection", ["bottom"]],
  ["arrange-distribute-h", "editor.distributeSelection", ["horizontal"]],
  ["arrange-distribute-v", "editor.distributeSelection", ["vertical"]],
  ["arrange-layout-tb", "editor.runLayout", ["tb"]],
  ["arrange-layout-lr", "editor.runLayout", ["lr"]],
  ["arrange-layout-mind", "editor.runLayout", ["mind"]],
  ["format-bold", "editor.toggleTextStyle", ["bold"]],
  ["format-italic", "editor.toggleTextStyle", ["italic"]],
  ["format-connector-straight", "editor.setConnectorKind", ["straight"]],
  ["format-connector-elbow", "editor.setConnectorKind", ["elbow"]],
  ["format-connector-curve", "editor.setConnectorKind", ["curve"]],
  ["help-tips", "dialogs.openTips", []],
  ["help-account", "dialogs.openAccount", []],
  ["help-about", "dialogs.openAbout", []],
  ["view-palette-velmora", "setPalette", ["velmora"]],
  ["view-palette-warm", "setPalette", ["warm"]],
  ["view-palette-windows", "setPalette", ["windows"]],
  ["view-palette-mac", "setPalette", ["mac"]],
  ["view-palette-pineapple", "setPalette", ["pineapple"]],
  ["view-palette-matrix", "setPalette", ["matrix"]],
  ["view-palette-miami", "setPalette", ["miami"]],
];

function run(h: FrameHarness, id: string) {
  return h.trace(() => handleMenuCommand(id, h.actions));
}

describe("handleMenuCommand", () => {
  it("knows the 61 identifiers of the native menu, palettes by their prefix", () => {
    expect(MENU).toHaveLength(61);
    expect(new Set(MENU.map(([id]) => id)).size).toBe(61);
    const tableIds = Object.keys(MENU_COMMANDS).sort();
    expect(tableIds).toEqual(MENU.map(([id]) => id).filter((id) => !id.startsWith("view-palette-")).sort());
  });

  it.each(MENU)("%s starts %s %j and nothing else", (id, target, args) => {
    const h = frameHarness();
    const calls = run(h, id);
    expect(calls[0]).toEqual([target, ...args]);
    // Editor commands may use other editor commands inside; frame actions stand alone.
    expect(calls.filter(([name]) => !name.startsWith("editor.") && name !== target)).toEqual([]);
  });

  it.each([
    "view-palette-",
    "view-palette-Warm",
    "view-palette-sepia",
    "view-palette-warm ",
    "file-quit",
    "edit-cut",
    "window-minimize",
    "",
    "constructor",
    "toString",
    "__proto__",
  ])("%j does nothing", (id) => {
    const h = frameHarness();
    const before = h.get();
    expect(run(h, id)).toEqual([]);
    expect(h.get()).toBe(before);
  });

  it("runs on the state as it stands when the choice arrives", () => {
    const h = frameHarness();
    const { editor } = h.actions;
    const s = createShape("rect", 0, 0);
    editor.commitPage(addObject(currentPage(h.get().document), s), true);
    editor.setSelection([s.id]);
    handleMenuCommand("edit-delete", h.actions);
    expect(pageShapes(currentPage(h.get().document))).toHaveLength(0);
    handleMenuCommand("edit-undo", h.actions);
    expect(pageShapes(currentPage(h.get().document))).toHaveLength(1);
  });

  it("insert-text and insert-connector set the tool and keep the active stencil", () => {
    const h = frameHarness();
    h.actions.editor.pickStencil({ id: "process", kind: "rect" });
    handleMenuCommand("insert-text", h.actions);
    expect(h.get()).toMatchObject({ tool: "text", activeStencilId: "process" });
    handleMenuCommand("insert-connector", h.actions);
    expect(h.get()).toMatchObject({ tool: "connector", activeStencilId: "process" });
  });

  it("the view toggles mark the document dirty without an undo step", () => {
    const h = frameHarness();
    handleMenuCommand("view-grid", h.actions);
    expect(h.get().dirty).toBe(true);
    expect(h.actions.editor.canUndo()).toBe(false);
  });

  it("zooms in to at most 3 and out to at least 0.25", () => {
    const h = frameHarness();
    h.actions.editor.setZoom(2.95);
    handleMenuCommand("view-zoom-in", h.actions);
    expect(h.get().zoom).toBe(3);
    h.actions.editor.setZoom(0.3);
    handleMenuCommand("view-zoom-out", h.actions);
    expect(h.get().zoom).toBe(0.25);
  });

  it("file-new starts an unsaved Untitled document", async () => {
    const h = frameHarness();
    handleMenuCommand("insert-page", h.actions);
    handleMenuCommand("file-new", h.actions);
    await vi.waitFor(() => expect(h.status()).toBe("Started Untitled.tqorvane"));
    expect(h.get()).toMatchObject({ fileName: "Untitled.tqorvane", path: null, dirty: true });
    expect(h.get().document.pages).toHaveLength(1);
  });
});
