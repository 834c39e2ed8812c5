import { describe, expect, it } from "vitest";
import { addObject, createShape, currentPage, pageShapes } from "../model/document";
import { frameHarness } from "./frameHarness.testing";
import type { FrameHarness } from "./frameHarness.testing";
import { handleShortcutKey } from "./shortcuts";
import type { ShortcutEvent } from "./shortcuts";

type Mods = Partial<Pick<ShortcutEvent, "shiftKey" | "ctrlKey" | "metaKey" | "altKey">>;

function press(h: FrameHarness, key: string, mods: Mods = {}, { nativeHost = false, target = null as EventTarget | null } = {}) {
  let prevented = false;
  const e: ShortcutEvent = {
    key,
    shiftKey: false,
    ctrlKey: false,
    metaKey: false,
    altKey: false,
    ...mods,
    target,
    preventDefault: () => {
      prevented = true;
    },
  };
  let consumed = false;
  const calls = h.trace(() => {
    consumed = handleShortcutKey(e, h.actions, { nativeHost });
  });
  return { consumed, prevented, first: calls[0] ?? null };
}

const ctrl = { ctrlKey: true };
const meta = { metaKey: true };

describe("handleShortcutKey", () => {
  it.each<[string, string, Mods, [string, ...unknown[]] | null, boolean]>([
    ["Ctrl+Z", "z", ctrl, ["editor.undoEdit"], true],
    ["Cmd+Z", "z", meta, ["editor.undoEdit"], true],
    ["Ctrl+Shift+Z", "Z", { ...ctrl, shiftKey: true }, ["editor.redoEdit"], true],
    ["Ctrl+S", "s", ctrl, ["flows.saveDiagram", false], true],
    ["Ctrl+Shift+S", "S", { ...ctrl, shiftKey: true }, ["flows.saveDiagram", true], true],
    ["Ctrl+P", "p", ctrl, ["exports.printPage"], true],
    ["Ctrl+O", "o", ctrl, ["flows.openDiagram"], true],
    ["Ctrl+Shift+O", "O", { ...ctrl, shiftKey: true }, ["flows.openDiagram"], true],
    ["Cmd+N", "n", meta, ["flows.newDiagram"], true],
    ["Ctrl+D", "d", ctrl, ["editor.duplicateSelection"], true],
    ["Ctrl+Shift+D", "D", { ...ctrl, shiftKey: true }, ["editor.duplicateSelection"], true],
    ["Ctrl+G", "g", ctrl, ["editor.groupSelection"], true],
    ["Ctrl+Shift+G", "G", { ...ctrl, shiftKey: true }, ["editor.ungroupSelection"], true],
    ["Ctrl+A", "a", ctrl, ["editor.selectAll"], true],
    ["Ctrl+Shift+A", "A", { ...ctrl, shiftKey: true }, ["editor.selectAll"], true],
    ["Delete", "Delete", {}, ["editor.deleteSelection"], true],
    ["Backspace", "Backspace", {}, ["editor.deleteSelection"], true],
    ["Cmd+Backspace", "Backspace", meta, ["editor.deleteSelection"], true],
    ["Ctrl+Shift+Delete", "Delete", { ...ctrl, shiftKey: true }, ["editor.deleteSelection"], true],
    ["v", "v", {}, ["editor.setTool", "select"], false],
    ["Ctrl+V", "v", ctrl, ["editor.setTool", "select"], false],
    ["h", "h", {}, ["editor.setTool", "pan"], false],
    ["l", "l", {}, ["editor.setTool", "connector"], false],
    ["t", "t", {}, ["editor.setTool", "text"], false],
    ["Escape", "Escape", {}, ["editor.escape"], false],
    ["Shift+V", "V", { shiftKey: true }, null, false],
    ["Shift+H", "H", { shiftKey: true }, null, false],
    ["Shift+L", "L", { shiftKey: true }, null, false],
    ["Shift+T", "T", { shiftKey: true }, null, false],
    ["Alt+V (the menu bar's)", "v", { altKey: true }, null, false],
    ["Alt+H (the menu bar's)", "h", { altKey: true }, null, false],
    ["Alt+L", "l", { altKey: true }, null, false],
    ["Alt+T", "t", { altKey: true }, null, false],
    ["Ctrl+B (the native menu's)", "b", ctrl, null, false],
    ["Ctrl+1 (the native menu's)", "1", ctrl, null, false],
    ["x", "x", {}, null, false],
    ["Enter", "Enter", {}, null, false],
  ])("%s", (_name, key, mods, call, consumed) => {
    const h = frameHarness();
    const r = press(h, key, mods);
    expect(r.first).toEqual(call);
    expect(r.consumed).toBe(consumed);
    expect(r.prevented).toBe(consumed);
  });

  it("leaves Mod+P to the native Print item in the desktop host", () => {
    const h = frameHarness();
    const r = press(h, "p", ctrl, { nativeHost: true });
    expect(r).toEqual({ consumed: false, prevented: false, first: null });
    expect(press(h, "z", ctrl, { nativeHost: true }).first).toEqual(["editor.undoEdit"]);
  });

  it.each(["INPUT", "TEXTAREA"])("leaves every key typed into an %s alone", (tagName) => {
    const target = { tagName } as unknown as EventTarget;
    for (const [key, mods] of [
      ["Backspace", {}],
      ["v", {}],
      ["t", {}],
      ["z", ctrl],
      ["s", ctrl],
      ["a", ctrl],
      ["Escape", {}],
    ] as const) {
      const h = frameHarness();
      expect(press(h, key, mods, { target })).toEqual({ consumed: false, prevented: false, first: null });
    }
  });

  it("leaves keys in editable content alone", () => {
    const h = frameHarness();
    const target = { tagName: "DIV", isContentEditable: true } as unknown as EventTarget;
    expect(press(h, "Delete", {}, { target }).first).toBeNull();
  });

  it("Backspace deletes the selection; with nothing selected it changes nothing", () => {
    const h = frameHarness();
    const { editor } = h.actions;
    const s = createShape("rect", 0, 0);
    editor.commitPage(addObject(currentPage(h.get().document), s), true);
    const doc = h.get().document;
    press(h, "Backspace");
    expect(h.get().document).toBe(doc);
    editor.setSelection([s.id]);
    press(h, "Backspace");
    expect(pageShapes(currentPage(h.get().document))).toHaveLength(0);
  });

  it("the tool letters keep the active stencil; Escape clears it, ends editing and picks the select tool", () => {
    const h = frameHarness();
    h.actions.editor.pickStencil({ id: "process", kind: "rect" });
    press(h, "l");
    expect(h.get()).toMatchObject({ tool: "connector", activeStencilId: "process" });
    h.actions.editor.setEditing("s_x");
    press(h, "Escape");
    expect(h.get()).toMatchObject({ tool: "select", activeStencilId: null, editingId: null });
  });

  it("key repeats act again", () => {
    const h = frameHarness();
    const { editor } = h.actions;
    const s = createShape("rect", 0, 0);
    editor.commitPage(addObject(currentPage(h.get().document), s), true);
    editor.setSelection([s.id]);
    press(h, "d", ctrl);
    press(h, "d", ctrl);
    expect(pageShapes(currentPage(h.get().document))).toHaveLength(3);
  });
});
