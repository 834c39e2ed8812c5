import { describe, expect, it } from "vitest";
import { addObject, createShape, currentPage, pageShapes } from "../model/document";
import { History } from "../model/history";
import { editorMenuCommand, editorShortcut } from "./editorInput";
import type { ShortcutEvent } from "./editorInput";
import { initialWorkingState, makeEditor } from "./workingState";
import type { WorkingState } from "./workingState";

function harness() {
  let state: WorkingState = initialWorkingState();
  const editor = makeEditor(
    () => state,
    (patch) => {
      state = { ...state, ...patch };
    },
    new History(),
  );
  return { get: () => state, editor };
}

function key(k: string, mods: Partial<Pick<ShortcutEvent, "shiftKey" | "ctrlKey" | "metaKey">> = {}, target: EventTarget | null = null) {
  let prevented = false;
  const e: ShortcutEvent = {
    key: k,
    shiftKey: false,
    ctrlKey: false,
    metaKey: false,
    ...mods,
    target,
    preventDefault: () => {
      prevented = true;
    },
  };
  return { e, prevented: () => prevented };
}

describe("editor shortcuts", () => {
  it.each([
    ["Delete", {}],
    ["Backspace", {}],
    ["Backspace", { metaKey: true }],
    ["Delete", { ctrlKey: true }],
    ["Backspace", { shiftKey: true, ctrlKey: true }],
  ])("%s with %o deletes the selection and is consumed", (k, mods) => {
    const h = harness();
    const s = createShape("rect", 0, 0);
    h.editor.commitPage(addObject(currentPage(h.get().document), s), true);
    h.editor.setSelection([s.id]);
    const ev = key(k, mods);
    expect(editorShortcut(ev.e, h.editor)).toBe(true);
    expect(ev.prevented()).toBe(true);
    expect(pageShapes(currentPage(h.get().document))).toHaveLength(0);
  });

  it("leaves keys typed into a text field alone", () => {
    const h = harness();
    const s = createShape("rect", 0, 0);
    h.editor.commitPage(addObject(currentPage(h.get().document), s), true);
    h.editor.setSelection([s.id]);
    const field = { tagName: "textarea" } as unknown as EventTarget;
    expect(editorShortcut(key("Backspace", {}, field).e, h.editor)).toBe(false);
    expect(editorShortcut(key("t", {}, field).e, h.editor)).toBe(false);
    expect(pageShapes(currentPage(h.get().document))).toHaveLength(1);
    expect(h.get().tool).toBe("select");
  });

  it.each([
    ["v", "select"],
    ["h", "pan"],
    ["l", "connector"],
    ["t", "text"],
  ] as const)("the letter %s picks the %s tool, is not consumed and keeps the active stencil", (k, tool) => {
    const h = harness();
    h.editor.pickStencil({ id: "process", kind: "rect" });
    const ev = key(k);
    expect(editorShortcut(ev.e, h.editor)).toBe(false);
    expect(ev.prevented()).toBe(false);
    expect(h.get().tool).toBe(tool);
    expect(h.get().activeStencilId).toBe("process");
  });

  it("Escape ends editing, picks the select tool and clears the active stencil", () => {
    const h = harness();
    h.editor.pickStencil({ id: "process", kind: "rect" });
    h.editor.setEditing("s_x");
    expect(editorShortcut(key("Escape").e, h.editor)).toBe(false);
    expect(h.get()).toMatchObject({ tool: "select", activeStencilId: null, editingId: null });
  });

  it("a capital tool letter does nothing", () => {
    const h = harness();
    h.editor.chooseTool("connector");
    editorShortcut(key("V", { shiftKey: true }).e, h.editor);
    expect(h.get().tool).toBe("connector");
  });
});

describe("editor menu commands", () => {
  it.each([
    ["insert-text", "text"],
    ["insert-connector", "connector"],
  ] as const)("%s sets the %s tool and keeps the active stencil", (id, tool) => {
    const h = harness();
    h.editor.pickStencil({ id: "process", kind: "rect" });
    expect(editorMenuCommand(id, h.editor)).toBe(true);
    expect(h.get().tool).toBe(tool);
    expect(h.get().activeStencilId).toBe("process");
  });

  it("the toolbar's choice of a tool other than the shape tool clears the active stencil", () => {
    const h = harness();
    h.editor.pickStencil({ id: "process", kind: "rect" });
    h.editor.chooseTool("shape");
    expect(h.get().activeStencilId).toBe("process");
    h.editor.chooseTool("text");
    expect(h.get().activeStencilId).toBe(null);
  });
});
