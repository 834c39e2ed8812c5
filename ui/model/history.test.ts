import { describe, expect, it } from "vitest";
import {
  addObject,
  createDocument,
  createPage,
  createShape,
  currentPage,
  replaceObjects,
  deepCopy,
  replacePage,
  type DiagramDocument,
  type Shape,
} from "./document";
import { deepFreeze, History, HISTORY_LIMIT, sameJson } from "./history";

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

  it("keeps snapshots apart from later edits, sharing what they did not change", () => {
    const h = new History();
    const doc = replacePage(base, addObject(base.pages[0], createShape("rect", 1, 2)));
    h.push(doc);
    const shape = doc.pages[0].layers[0].objects[0] as Shape;
    const edited = replacePage(doc, replaceObjects(doc.pages[0], [{ ...shape, x: 999 }]));
    const back = h.undo(edited)!;
    expect(back).toBe(doc);
    expect(back.pages[0].layers[0].objects[0]).toMatchObject({ x: 1 });
    expect(nameOf(h.redo(back))).toBe("Page 1");
    expect(h.canUndo()).toBe(true);
  });

  it("freezes what enters the history in test builds, so a change in place fails loudly", () => {
    const h = new History();
    const doc = replacePage(base, addObject(base.pages[0], createShape("rect", 1, 2)));
    h.push(doc);
    const shape = doc.pages[0].layers[0].objects[0] as { x: number; style: { fill: string } };
    expect(() => {
      shape.x = 999;
    }).toThrow(TypeError);
    expect(() => {
      shape.style.fill = "red";
    }).toThrow(TypeError);
    expect(() => doc.pages.push(createPage())).toThrow(TypeError);
    expect(h.undo(state("B"))).toMatchObject({ pages: [{ layers: [{ objects: [{ x: 1 }] }] }] });
  });

  it("deepFreeze skips subtrees that are already frozen", () => {
    const inner = { a: 1 };
    const outer = { inner, list: [inner] };
    deepFreeze(outer);
    expect([Object.isFrozen(inner), Object.isFrozen(outer), Object.isFrozen(outer.list)]).toEqual([true, true, true]);
    const later = { inner, fresh: { b: 2 } };
    deepFreeze(later);
    expect(Object.isFrozen(later.fresh)).toBe(true);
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

describe("sameJson", () => {
  const fn = () => 1;
  it.each<[string, unknown, unknown]>([
    ["equal numbers", 1, 1],
    ["0 and -0", 0, -0],
    ["NaN and null", Number.NaN, null],
    ["Infinity and NaN", Infinity, Number.NaN],
    ["NaN and 0", Number.NaN, 0],
    ["texts", "a", "b"],
    ["text and number", "1", 1],
    ["boolean and number", true, 1],
    ["key order", { a: 1, b: 2 }, { b: 2, a: 1 }],
    ["undefined key and missing key", { a: 1, g: undefined }, { a: 1 }],
    ["function key and missing key", { a: fn, b: 1 }, { b: 1 }],
    ["undefined key in the middle", { a: 1, u: undefined, b: 2 }, { a: 1, b: 2 }],
    ["undefined in an array and null", [undefined, 1], [null, 1]],
    ["undefined key and null key", { a: undefined }, { a: null }],
    ["array lengths", [1, 2], [1, 2, 3]],
    ["array and object", [], {}],
    ["nested difference", { a: [{ x: 1 }] }, { a: [{ x: 2 }] }],
    ["nested same", { a: [{ x: 1, y: "s" }] }, { a: [{ x: 1, y: "s" }] }],
    ["top-level undefined and null", undefined, null],
    ["date and its text", new Date(0), "1970-01-01T00:00:00.000Z"],
    ["boxed number and number", Object(5), 5],
    ["object without prototype", Object.assign(Object.create(null), { a: 1 }), { a: 1 }],
    ["extra key", { a: 1 }, { a: 1, b: 0 }],
    ["toJSON giving undefined under a key and a missing key", { a: { toJSON: () => undefined }, b: 1 }, { b: 1 }],
    ["toJSON giving undefined in an array and null", [{ toJSON: () => undefined }], [null]],
    ["toJSON given its key", { k: { toJSON: (key: string) => key } }, { k: "k" }],
    ["toJSON given its index", [0, { toJSON: (key: string) => key }], [0, "1"]],
    ["array with its own toJSON", Object.assign([1], { toJSON: () => "x" }), "x"],
    ["boxed values inside", { a: [Object("s"), Object(false)] }, { a: ["s", false] }],
    ["class instance and plain object", new (class { a = 1; })(), { a: 1 }],
  ])("%s agrees with the JSON texts", (_name, a, b) => {
    expect(sameJson(a, b)).toBe(JSON.stringify(a) === JSON.stringify(b));
    expect(sameJson(b, a)).toBe(JSON.stringify(a) === JSON.stringify(b));
  });

  it("agrees with the JSON texts on random small values", () => {
    let seed = 12345;
    const random = () => ((seed = (Math.imul(seed, 1103515245) + 12345) >>> 0) / 4294967296);
    const leaves = [0, -0, 1, 2.5, Number.NaN, Infinity, null, undefined, "", "a", true, false];
    const make = (depth: number): unknown => {
      const r = random();
      if (depth > 2 || r < 0.5) return leaves[Math.floor(random() * leaves.length)];
      const n = Math.floor(random() * 3);
      if (r < 0.75) return Array.from({ length: n }, () => make(depth + 1));
      const o: Record<string, unknown> = {};
      for (let i = 0; i < n; i++) o[["a", "b", "c"][Math.floor(random() * 3)]] = make(depth + 1);
      return o;
    };
    let equalPairs = 0;
    for (let i = 0; i < 20000; i++) {
      const a = make(0);
      const b = make(0);
      const expected = JSON.stringify(a) === JSON.stringify(b);
      if (expected) equalPairs++;
      expect(sameJson(a, b), `${JSON.stringify(a)} vs ${JSON.stringify(b)}`).toBe(expected);
    }
    expect(equalPairs).toBeGreaterThan(100);
  });

  it("treats a document and its deep copy as the same state", () => {
    const doc = replacePage(base, addObject(base.pages[0], { ...createShape("rect", 1, 2), groupId: "g" }));
    expect(sameJson(doc, deepCopy(doc))).toBe(true);
    const moved = replacePage(doc, replaceObjects(doc.pages[0], [{ ...doc.pages[0].layers[0].objects[0], x: 3 } as Shape]));
    expect(sameJson(doc, moved)).toBe(false);
  });
});
