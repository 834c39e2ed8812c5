import { describe, expect, it } from "vitest";
import { addObject, createDocument, createShape, currentPage, replacePage, type DiagramDocument } from "./document";
import { History, HISTORY_LIMIT } from "./history";

const base = createDocument();

/** A document that differs from the others by its page name. */
function state(name: string): DiagramDocument {
  return replacePage(base, { ...base.pages[0], name });
}

function nameOf(doc: DiagramDocument | null): string | null {
  return doc === null ? null : currentPage(doc).name;
}

describe("History", () => {
  it("records a repeated state once", () => {
    const h = new History();
    h.push(state("A"));
    h.push(state("A"));
    expect(nameOf(h.undo(state("B")))).toBe("A");
    expect(h.canUndo()).toBe(false);
  });

  it("keeps the newest 80 steps", () => {
    const h = new History();
    for (let i = 0; i <= HISTORY_LIMIT; i++) h.push(state(`S${i}`));
    const restored: (string | null)[] = [];
    let current = state("now");
    for (let i = 0; i < HISTORY_LIMIT; i++) {
      const back = h.undo(current);
      restored.push(nameOf(back));
      if (back) current = back;
    }
    expect(HISTORY_LIMIT).toBe(80);
    expect(restored[0]).toBe("S80");
    expect(restored[79]).toBe("S1");
    expect(h.canUndo()).toBe(false);
    expect(h.undo(current)).toBeNull();
  });

  it("answers nothing with no step", () => {
    const h = new History();
    expect(h.undo(state("A"))).toBeNull();
    expect(h.redo(state("A"))).toBeNull();
    h.push(state("A"));
    expect(h.redo(state("B"))).toBeNull();
    expect([h.canUndo(), h.canRedo()]).toEqual([true, false]);
  });

  // Each row drives the editor's part: "edit X" pushes the current state and makes X
  // current; "undo"/"redo" pass the current state and take what comes back.
  it.each([
    {
      name: "a new edit after undo abandons the redo steps",
      script: ["edit B", "edit C", "undo=B", "edit D", "undo=B", "undo=A", "redo=B", "redo=D", "redo=null"],
    },
    {
      name: "undo, redo, then an edit pushes the restored state",
      script: ["edit B", "undo=A", "redo=B", "edit C", "undo=B"],
    },
  ])("$name", ({ script }) => {
    const h = new History();
    let current = state("A");
    for (const step of script) {
      if (step.startsWith("edit ")) {
        h.push(current);
        current = state(step.slice(5));
        continue;
      }
      const [op, expected] = step.split("=");
      const back = op === "undo" ? h.undo(current) : h.redo(current);
      expect(nameOf(back), step).toBe(expected === "null" ? null : expected);
      if (back) current = back;
    }
  });

  it("records again after clear", () => {
    const h = new History();
    h.push(state("A"));
    h.clear();
    expect([h.canUndo(), h.canRedo()]).toEqual([false, false]);
    h.push(state("A"));
    expect(nameOf(h.undo(state("B")))).toBe("A");
  });

  it("keeps snapshots apart from the document in edit", () => {
    const h = new History();
    const doc = replacePage(base, addObject(base.pages[0], createShape("rect", 1, 2)));
    h.push(doc);
    // Code that breaks the rules and changes a pushed document in place cannot reach the snapshot.
    const shape = doc.pages[0].layers[0].objects[0] as { x: number };
    shape.x = 999;
    doc.pages[0].name = "changed";
    const back = h.undo(state("B"))!;
    expect(back.pages[0].layers[0].objects[0]).toMatchObject({ x: 1 });
    expect(back.pages[0].name).toBe("Page 1");
  });

  it("compares by JSON text, so an equal but separate document is the same state", () => {
    const h = new History();
    h.push(state("A"));
    h.push(JSON.parse(JSON.stringify(state("A"))));
    h.undo(state("B"));
    expect(h.canUndo()).toBe(false);
  });

  it("after redo the restored text is the newest step, so pushing it again records nothing", () => {
    const h = new History();
    h.push(state("A"));
    const a = h.undo(state("B"))!;
    expect(nameOf(h.redo(a))).toBe("B");
    h.push(state("A"));
    expect(nameOf(h.undo(state("B")))).toBe("A");
    expect(h.canUndo()).toBe(false);
  });
});
