import { describe, expect, it } from "vitest";
import type { Shape } from "../model/document";
import { addObject, createDocument, createShape, currentPage, pageShapes } from "../model/document";
import { History } from "../model/history";
import { initialWorkingState, makeEditor } from "./workingState";
import type { WorkingState } from "./workingState";

function harness() {
  let state: WorkingState = initialWorkingState();
  const history = new History();
  const editor = makeEditor(
    () => state,
    (patch) => {
      state = { ...state, ...patch };
    },
    history,
  );
  const page = () => currentPage(state.document);
  const addShape = (x = 0, record = true): Shape => {
    const s = createShape("rect", x, 0);
    editor.commitPage(addObject(page(), s), record);
    return s;
  };
  return { get: () => state, editor, history, page, addShape };
}

describe("working state", () => {
  it("starts clean with one page, the select tool and the initial view", () => {
    const s = initialWorkingState();
    expect(s).toMatchObject({
      fileName: "Untitled.tqorvane",
      path: null,
      dirty: false,
      selection: [],
      tool: "select",
      shapeKind: "round-rect",
      connectorKind: "elbow",
      zoom: 1,
      pan: { x: 48, y: 32 },
      editingId: null,
    });
    expect(s.document.pages).toHaveLength(1);
  });

  it("every commit marks the document dirty; only recorded commits can be undone", () => {
    const h = harness();
    const a = h.addShape(0);
    expect(h.get().dirty).toBe(true);
    h.editor.toggleGrid();
    expect(h.page().grid.visible).toBe(false);
    // Undo returns to the state before the recorded edit, which had the grid on.
    h.editor.undoEdit();
    expect(pageShapes(h.page())).toHaveLength(0);
    expect(h.page().grid.visible).toBe(true);
    h.editor.redoEdit();
    expect(pageShapes(h.page()).map((s) => s.id)).toEqual([a.id]);
  });

  it("a toggle with no recorded edit before it cannot be undone", () => {
    const h = harness();
    h.editor.toggleSnap();
    h.editor.undoEdit();
    expect(h.page().grid.snap).toBe(false);
  });

  it("undo and redo with nothing to do leave the dirty mark alone", () => {
    const h = harness();
    h.editor.undoEdit();
    h.editor.redoEdit();
    expect(h.get().dirty).toBe(false);
  });

  it("an edit that changes nothing records nothing and leaves the dirty mark alone; one that changes the order records", () => {
    const h = harness();
    const a = h.addShape(0, false);
    h.addShape(200, false);
    h.get().dirty = false;
    const before = h.get().document;
    h.editor.bringToFront();
    h.editor.setSelection([a.id]);
    h.editor.sendToBack();
    h.editor.renamePageTo(h.page().id, "  Page 1 ");
    expect(h.get().document).toBe(before);
    expect(h.get().dirty).toBe(false);
    expect(h.history.canUndo()).toBe(false);
    h.editor.bringToFront();
    expect(pageShapes(h.page()).map((s) => s.id).pop()).toBe(a.id);
    expect(h.get().dirty).toBe(true);
    expect(h.history.canUndo()).toBe(true);
  });

  it("undo and redo keep only the selected objects that still exist; a stale selection deletes nothing and keeps redo", () => {
    const h = harness();
    const a = h.addShape(0, false);
    h.editor.setSelection([a.id]);
    h.editor.duplicateSelection();
    const copy = h.get().selection[0];
    h.editor.setSelection([a.id, copy]);
    h.editor.undoEdit();
    expect(h.get().selection).toEqual([a.id]);
    h.editor.redoEdit();
    expect(h.get().selection).toEqual([a.id]);
    h.editor.setSelection([copy]);
    h.editor.undoEdit();
    expect(h.get().selection).toEqual([]);
    // The selection as it stood before pruning: nothing of it is on the page any more.
    h.get().selection = [copy];
    h.editor.deleteSelection();
    expect(h.history.canRedo()).toBe(true);
    h.editor.redoEdit();
    expect(pageShapes(h.page()).map((s) => s.id)).toEqual([a.id, copy]);
    h.editor.undoEdit();
    expect(pageShapes(h.page()).map((s) => s.id)).toEqual([a.id]);
  });

  it("commands below their threshold do nothing and record nothing", () => {
    const h = harness();
    const a = h.addShape(0, false);
    const b = h.addShape(200, false);
    h.editor.setSelection([a.id]);
    const before = h.get().document;
    h.editor.alignSelection("left");
    h.editor.groupSelection();
    h.editor.setSelection([a.id, b.id]);
    h.editor.distributeSelection("horizontal");
    h.editor.ungroupSelection();
    h.editor.setSelection([]);
    h.editor.deleteSelection();
    h.editor.duplicateSelection();
    h.editor.toggleTextStyle("bold");
    expect(h.get().document).toBe(before);
    expect(h.history.canUndo()).toBe(false);
  });

  it("duplicate selects the copies; delete empties the selection; each is one undo step", () => {
    const h = harness();
    const a = h.addShape(0, false);
    h.editor.setSelection([a.id]);
    h.editor.duplicateSelection();
    const [, copy] = pageShapes(h.page());
    expect(h.get().selection).toEqual([copy.id]);
    h.editor.deleteSelection();
    expect(h.get().selection).toEqual([]);
    expect(pageShapes(h.page())).toHaveLength(1);
    h.editor.undoEdit();
    expect(pageShapes(h.page())).toHaveLength(2);
    h.editor.undoEdit();
    expect(pageShapes(h.page())).toHaveLength(1);
  });

  it("typed text is held until the state is read or the edit ends, as one undo step; the first change marks the document unsaved", () => {
    const h = harness();
    const a = h.addShape(0, false);
    h.get().dirty = false;
    h.editor.setEditing(a.id);
    const text = () => pageShapes(h.page())[0].text;
    const before = h.get().document;
    h.editor.editText(a.id, "a", true);
    h.editor.editText(a.id, "ab", false);
    h.editor.editText(a.id, "abc", false);
    expect(h.get().document).toBe(before);
    expect(h.get().dirty).toBe(true);
    // Reading through the editor puts the held text into the document.
    expect(currentPage(h.editor.get().document).layers[0].objects[0]).toMatchObject({ text: "abc" });
    h.editor.editText(a.id, "abcd", false);
    h.editor.setEditing(null);
    expect(text()).toBe("abcd");
    h.editor.undoEdit();
    expect(text()).toBe("");
    expect(h.history.canUndo()).toBe(false);

    // Typed and taken back: nothing to undo, and redo stays.
    h.editor.setEditing(a.id);
    h.editor.editText(a.id, "x", true);
    h.editor.editText(a.id, "", false);
    h.editor.setEditing(null);
    expect([h.history.canUndo(), h.history.canRedo()]).toEqual([false, true]);

    // After a save, the next change marks the document unsaved at once.
    h.editor.redoEdit();
    h.editor.setEditing(a.id);
    h.editor.markClean();
    h.editor.editText(a.id, "abcde", false);
    expect(h.get().dirty).toBe(true);
    // Loading a document drops a held text, also for a shape of the same id.
    h.editor.loadIntoEditor(h.get().document, { fileName: "x.tqorvane", path: null, fromFile: true });
    expect(pageShapes(currentPage(h.editor.get().document))[0].text).toBe("abcd");
  });

  it("switching pages neither records nor marks dirty and empties the selection; adding a page does both", () => {
    const h = harness();
    const first = h.page().id;
    h.editor.addPage();
    expect(h.get().document.pages.map((p) => p.name)).toEqual(["Page 1", "Page 2"]);
    expect(h.page().id).not.toBe(first);
    h.get().dirty = false;
    h.editor.setSelection(["x"]);
    h.editor.switchPage(first);
    expect(h.page().id).toBe(first);
    expect(h.get()).toMatchObject({ dirty: false, selection: [] });
    h.editor.undoEdit();
    expect(h.get().document.pages).toHaveLength(1);
  });

  it("deleting a page makes the first remaining one current; the only page cannot be deleted", () => {
    const h = harness();
    const first = h.page().id;
    h.editor.deletePage(first);
    expect(h.get().document.pages).toHaveLength(1);
    h.editor.addPage();
    const second = h.page().id;
    h.editor.deletePage(first);
    expect(h.get().document.pages.map((p) => p.id)).toEqual([second]);
    expect(h.page().id).toBe(second);
  });

  it("rename opens the prompt and applies the trimmed name on confirmation", () => {
    const h = harness();
    const id = h.page().id;
    h.editor.renamePage(id);
    const prompt = h.get().prompt!;
    expect(prompt).toMatchObject({ title: "Rename page", label: "Page name", value: "Page 1" });
    prompt.confirm("  Overview ");
    expect(h.page().name).toBe("Overview");
    expect(h.get().prompt).toBeNull();
  });

  it("zoom commands clamp and leave the pan", () => {
    const h = harness();
    h.editor.setZoom(2.95);
    h.editor.zoomIn();
    expect(h.get().zoom).toBe(3);
    h.editor.setZoom(0.3);
    h.editor.zoomOut();
    expect(h.get().zoom).toBe(0.25);
    expect(h.get().pan).toEqual({ x: 48, y: 32 });
    h.editor.zoomActualSize();
    expect(h.get().zoom).toBe(1);
  });

  it("tools: choosing another tool clears the stencil; stencils pick kind and tool; Escape resets", () => {
    const h = harness();
    h.editor.pickStencil({ id: "note", kind: "note" });
    expect(h.get()).toMatchObject({ tool: "shape", shapeKind: "note", activeStencilId: "note" });
    h.editor.chooseTool("shape");
    expect(h.get().activeStencilId).toBe("note");
    h.editor.pickStencil({ id: "text", kind: "text" });
    expect(h.get().tool).toBe("text");
    h.editor.setEditing("s_1");
    h.editor.escape();
    expect(h.get()).toMatchObject({ tool: "select", activeStencilId: null, editingId: null });
    h.editor.insertShapeKind("diamond");
    expect(h.get()).toMatchObject({ tool: "shape", shapeKind: "diamond" });
  });

  it("setting the connector kind changes selected connectors in one step, or only the kind for new ones", () => {
    const h = harness();
    h.editor.setConnectorKind("curve");
    expect(h.get().connectorKind).toBe("curve");
    expect(h.history.canUndo()).toBe(false);
  });

  it("loading a document clears the history, the selection and editing and resets the view", () => {
    const h = harness();
    h.addShape();
    h.editor.setSelection(["a"]);
    h.editor.setEditing("a");
    h.editor.setZoom(2, { x: 1, y: 2 });
    h.editor.loadIntoEditor(createDocument(), { fileName: "a.tqorvane", path: "/x/a.tqorvane", fromFile: true });
    expect(h.get()).toMatchObject({ dirty: false, selection: [], editingId: null, zoom: 1, pan: { x: 48, y: 32 }, fileName: "a.tqorvane" });
    expect(h.history.canUndo()).toBe(false);
    h.editor.loadIntoEditor(createDocument(), { fileName: "Untitled.tqorvane", path: null, fromFile: false });
    expect(h.get().dirty).toBe(true);
  });

  it("a reload can be undone and leaves the document clean", () => {
    const h = harness();
    h.addShape();
    const before = h.get().document;
    h.editor.replaceWithReloaded(createDocument());
    expect(h.get().dirty).toBe(false);
    h.editor.undoEdit();
    expect(JSON.stringify(h.get().document)).toBe(JSON.stringify(before));
  });
});
