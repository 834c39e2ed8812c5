import { describe, expect, it } from "vitest";
import type { Connector, Layer, Page, Shape } from "../model/document";
import { createConnector, createLayer, createPage, createShape, pageConnectors, pageShapes } from "../model/document";
import {
  alignShapes,
  deleteSelectionIn,
  distributeShapes,
  duplicateSelectionIn,
  fitView,
  groupSelectionIn,
  layoutScope,
  renamePageIn,
  reorderSelection,
  resizeShape,
  toggleTextStyleIn,
  ungroupSelectionIn,
  zoomInValue,
  zoomOutValue,
} from "./commands";
import type { AlignMode } from "./commands";

const box = (x: number, y: number, w: number, h: number): Shape => createShape("rect", x, y, w, h);

function pageWith(...layers: Array<Partial<Layer> & { objects: Layer["objects"] }>): Page {
  const p = createPage();
  return { ...p, layers: layers.map((l, i) => ({ ...createLayer("Layer " + (i + 1)), ...l })) };
}

describe("resizeShape", () => {
  const s = box(100, 100, 140, 64);
  it.each([
    ["se", { x: 300, y: 200 }, false, { x: 100, y: 100, w: 200, h: 100 }],
    ["e", { x: 150, y: 0 }, false, { x: 100, y: 100, w: 50, h: 64 }],
    ["e", { x: 50, y: 0 }, false, { x: 100, y: 100, w: 24, h: 64 }],
    ["s", { x: 0, y: 300 }, false, { x: 100, y: 100, w: 140, h: 200 }],
    ["w", { x: 40, y: 0 }, false, { x: 40, y: 100, w: 200, h: 64 }],
    ["n", { x: 0, y: 60 }, false, { x: 100, y: 60, w: 140, h: 104 }],
    // Past the opposite corner: stops at 24 x 24 with the bottom-right corner fixed.
    ["nw", { x: 400, y: 300 }, false, { x: 216, y: 140, w: 24, h: 24 }],
    ["ne", { x: 0, y: 500 }, false, { x: 100, y: 140, w: 24, h: 24 }],
    // The point is snapped to the grid first.
    ["se", { x: 213, y: 207 }, true, { x: 100, y: 100, w: 108, h: 108 }],
  ] as const)("%s to %o (snap %s)", (handle, point, snap, want) => {
    const r = resizeShape(s, handle, point, 16, snap);
    expect({ x: r.x, y: r.y, w: r.w, h: r.h }).toEqual(want);
    expect(r.id).toBe(s.id);
    expect(r.text).toBe(s.text);
  });

  it("leaves the point alone with a grid size of 0 even when snapping is on", () => {
    expect(resizeShape(s, "se", { x: 213, y: 207 }, 0, true)).toMatchObject({ w: 113, h: 107 });
  });
});

describe("alignShapes", () => {
  const a = box(0, 0, 100, 50);
  const b = box(200, 100, 50, 30);
  it.each<[AlignMode, Partial<Shape>, Partial<Shape>]>([
    ["left", { x: 0, y: 0 }, { x: 0, y: 100 }],
    ["right", { x: 150, y: 0 }, { x: 200, y: 100 }],
    ["center", { x: 75, y: 0 }, { x: 100, y: 100 }],
    ["top", { x: 0, y: 0 }, { x: 200, y: 0 }],
    ["bottom", { x: 0, y: 80 }, { x: 200, y: 100 }],
    ["middle", { x: 0, y: 40 }, { x: 200, y: 50 }],
  ])("%s", (mode, wa, wb) => {
    const [ra, rb] = alignShapes([a, b], mode);
    expect(ra).toMatchObject(wa);
    expect(rb).toMatchObject(wb);
  });

  it("leaves a single shape as it is", () => {
    expect(alignShapes([b], "left")).toEqual([b]);
  });
});

describe("distributeShapes", () => {
  it.each([
    {
      name: "horizontal, out of order",
      axis: "horizontal" as const,
      input: [box(0, 0, 10, 5), box(100, 9, 20, 5), box(30, 1, 10, 5)],
      want: [[0, 0], [50, 1], [100, 9]],
    },
    {
      name: "vertical",
      axis: "vertical" as const,
      input: [box(5, 0, 10, 10), box(5, 90, 10, 10), box(5, 10, 10, 10)],
      want: [[5, 0], [5, 45], [5, 90]],
    },
    {
      name: "negative gap when the shapes overlap",
      axis: "horizontal" as const,
      input: [box(0, 0, 100, 5), box(10, 0, 100, 5), box(50, 0, 100, 5)],
      want: [[0, 0], [25, 0], [50, 0]],
    },
  ])("$name", ({ axis, input, want }) => {
    const out = distributeShapes(input, axis);
    expect(out.map((s) => [s.x, s.y])).toEqual(want);
  });

  it("keeps the order of shapes at the same position and leaves two shapes alone", () => {
    const a = box(0, 0, 10, 10);
    const b = box(0, 0, 10, 10);
    const c = box(50, 0, 10, 10);
    expect(distributeShapes([a, b, c], "horizontal").map((s) => s.id)).toEqual([a.id, b.id, c.id]);
    expect(distributeShapes([c, a], "horizontal")).toEqual([c, a]);
  });
});

describe("duplicateSelectionIn", () => {
  it("puts the copy of a shape on a locked layer 24 right and down, on top of the first visible unlocked layer", () => {
    const s = box(10, 20, 100, 50);
    const page = pageWith({ locked: true, objects: [s] }, { objects: [] });
    const res = duplicateSelectionIn(page, [s.id])!;
    expect(res.page.layers[0].objects).toEqual([s]);
    const copy = res.page.layers[1].objects[0] as Shape;
    expect(copy).toMatchObject({ x: 34, y: 44, w: 100, h: 50 });
    expect(copy.id).not.toBe(s.id);
    expect("groupId" in copy).toBe(false);
    expect(res.ids).toEqual([copy.id]);
  });

  it("copies a selected connector only when both its shapes are copied", () => {
    const a = box(0, 0, 10, 10);
    const b = box(100, 0, 10, 10);
    const c = createConnector(a.id, b.id);
    const page = pageWith({ objects: [a, b, c] });
    const all = duplicateSelectionIn(page, [a.id, b.id, c.id])!;
    const copies = all.page.layers[0].objects.slice(3);
    expect(copies).toHaveLength(3);
    const cc = copies[2] as Connector;
    expect(cc.type).toBe("connector");
    expect([cc.from.shapeId, cc.to.shapeId]).toEqual([copies[0].id, copies[1].id]);
    expect(all.ids).toEqual(copies.map((o) => o.id));

    const shapesOnly = duplicateSelectionIn(page, [a.id, b.id])!;
    expect(pageConnectors(shapesOnly.page)).toHaveLength(1);
    expect(duplicateSelectionIn(page, [c.id])).toBeNull();
  });

  it("prefixes the group id with copy-", () => {
    const s: Shape = { ...box(0, 0, 10, 10), groupId: "g_1" };
    const once = duplicateSelectionIn(pageWith({ objects: [s] }), [s.id])!;
    const copy = once.page.layers[0].objects[1] as Shape;
    expect(copy.groupId).toBe("copy-g_1");
    const twice = duplicateSelectionIn(once.page, [copy.id])!;
    expect((twice.page.layers[0].objects[2] as Shape).groupId).toBe("copy-copy-g_1");
  });
});

describe("page edits", () => {
  const a = box(0, 0, 10, 10);
  const b = box(50, 0, 10, 10);
  const c = box(100, 0, 10, 10);
  const ab = createConnector(a.id, b.id);
  const bc = createConnector(b.id, c.id);

  it("delete also removes connectors attached to a removed shape, on any layer", () => {
    const page = pageWith({ objects: [a, b, c] }, { objects: [ab, bc] });
    const next = deleteSelectionIn(page, [a.id])!;
    expect(pageShapes(next).map((s) => s.id)).toEqual([b.id, c.id]);
    expect(pageConnectors(next).map((x) => x.id)).toEqual([bc.id]);
    expect(deleteSelectionIn(page, [])).toBeNull();
  });

  it.each([
    ["front", [b.id, c.id], [a.id, b.id, c.id], ["Layer 2", [ab.id, bc.id]]],
    ["back", [c.id, bc.id], [c.id, a.id, b.id], ["Layer 2", [bc.id, ab.id]]],
    ["front", [], [a.id, b.id, c.id], ["Layer 2", [ab.id, bc.id]]],
  ] as const)("reorder to the %s with %j", (where, sel, want, [, wantL2]) => {
    const page = pageWith({ objects: [a, b, c] }, { objects: [ab, bc] });
    const next = reorderSelection(page, sel, where);
    expect(next.layers[0].objects.map((o) => o.id)).toEqual(want);
    expect(next.layers[1].objects.map((o) => o.id)).toEqual(wantL2);
  });

  it("groups two or more selected shapes under one new id and ungroups by removing the field", () => {
    const page = pageWith({ objects: [a, b, c, ab] });
    expect(groupSelectionIn(page, [a.id, ab.id])).toBeNull();
    const grouped = groupSelectionIn(page, [a.id, b.id, ab.id])!;
    const [ga, gb, gc] = pageShapes(grouped);
    expect(ga.groupId).toMatch(/^g_/);
    expect(gb.groupId).toBe(ga.groupId);
    expect("groupId" in gc).toBe(false);
    // The field goes after the others.
    expect(Object.keys(ga).at(-1)).toBe("groupId");
    expect(ungroupSelectionIn(page, [a.id])).toBeNull();
    const ungrouped = ungroupSelectionIn(grouped, [a.id])!;
    expect("groupId" in pageShapes(ungrouped)[0]).toBe(false);
    expect(JSON.stringify(pageShapes(ungrouped)[0])).not.toContain("groupId");
    expect(pageShapes(ungrouped)[1].groupId).toBe(ga.groupId);
  });

  it("bold toggles each selected shape on its own", () => {
    const w6 = { ...a, style: { ...a.style, fontWeight: 600 } };
    const w7 = { ...b, style: { ...b.style, fontWeight: 700 } };
    const next = toggleTextStyleIn(pageWith({ objects: [w6, w7] }), [w6.id, w7.id], "bold")!;
    expect(pageShapes(next).map((s) => s.style.fontWeight)).toEqual([700, 500]);
    const it2 = toggleTextStyleIn(next, [w6.id], "italic")!;
    expect(pageShapes(it2).map((s) => s.style.fontStyle)).toEqual(["italic", "normal"]);
    expect(toggleTextStyleIn(next, [], "bold")).toBeNull();
  });

  it("renaming trims the name and keeps the old one when empty", () => {
    const p = createPage("Page 1");
    const doc = { format: "tqorvane", version: 1, appVersion: "0.1.4", pages: [p], currentPageId: p.id };
    expect(renamePageIn(doc, p.id, "  Flow  ")!.pages[0].name).toBe("Flow");
    expect(renamePageIn(doc, p.id, "   ")!.pages[0].name).toBe("Page 1");
    expect(renamePageIn(doc, "nope", "x")).toBeNull();
  });
});

describe("layoutScope", () => {
  const a = box(0, 0, 10, 10);
  const b = box(50, 0, 10, 10);
  const c = box(100, 0, 10, 10);
  const hidden = box(200, 0, 10, 10);
  const ab = createConnector(a.id, b.id);
  const bc = createConnector(b.id, c.id);
  const page = pageWith({ objects: [a, b, c, ab, bc] }, { visible: false, objects: [hidden] });

  it.each([
    ["nothing selected: every shape of the visible layers", [], [a.id, b.id, c.id], [ab.id, bc.id]],
    ["one selected: the same", [a.id], [a.id, b.id, c.id], [ab.id, bc.id]],
    ["two selected: only those, and only connectors between them", [a.id, b.id], [a.id, b.id], [ab.id]],
    ["a hidden shape counts when selected", [c.id, hidden.id], [c.id, hidden.id], []],
  ])("%s", (_name, sel, shapes, connectors) => {
    const scope = layoutScope(page, sel)!;
    expect(scope.shapes.map((s) => s.id)).toEqual(shapes);
    expect(scope.connectors.map((x) => x.id)).toEqual(connectors);
  });

  it("is empty with fewer than two shapes", () => {
    expect(layoutScope(pageWith({ objects: [a] }), [])).toBeNull();
  });
});

describe("view", () => {
  it.each([
    [2.95, zoomInValue, 3],
    [1, zoomInValue, 1.1],
    [0.3, zoomOutValue, 0.25],
    [1, zoomOutValue, 0.9],
  ])("from %d", (z, f, want) => {
    expect(f(z)).toBeCloseTo(want, 12);
  });

  it("fits an empty page to the page rectangle itself", () => {
    expect(fitView(createPage(), 1000, 700)).toEqual({ zoom: 0.625, pan: { x: 0, y: 6.25 } });
  });

  it("never zooms beyond 1.5 to fit", () => {
    const page = pageWith({ objects: [box(100, 100, 140, 64)] });
    const v = fitView({ ...page, width: 200, height: 100 }, 4000, 4000);
    expect(v.zoom).toBe(1.5);
  });
});
