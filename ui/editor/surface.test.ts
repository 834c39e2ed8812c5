import { describe, expect, it } from "vitest";
import type { Layer, Page, Shape } from "../model/document";
import { createConnector, createLayer, createPage, createShape } from "../model/document";
import {
  clickedSet,
  connectorAt,
  handleAt,
  handlePoint,
  HANDLE_NAMES,
  movingSets,
  rectFromPoints,
  rectsOverlap,
  replaceShapes,
  rubberHits,
  shapeAt,
  toggleIds,
  translatePath,
  wheelZoom,
} from "./surface";

const box = (x: number, y: number, w: number, h: number, groupId?: string): Shape => {
  const s = createShape("rect", x, y, w, h);
  return groupId === undefined ? s : { ...s, groupId };
};

function pageWith(...layers: Array<Partial<Layer> & { objects: Layer["objects"] }>): Page {
  const p = createPage();
  return { ...p, layers: layers.map((l, i) => ({ ...createLayer("Layer " + (i + 1)), ...l })) };
}

describe("small helpers", () => {
  it.each([
    [{ x: 10, y: 20 }, { x: 4, y: 30 }, { x: 4, y: 20, w: 6, h: 10 }],
    [{ x: 5, y: 5 }, { x: 5, y: 5 }, { x: 5, y: 5, w: 0, h: 0 }],
  ])("rectFromPoints %j %j", (a, b, want) => {
    expect(rectFromPoints(a, b)).toEqual(want);
  });

  it.each([
    ["overlapping", { x: 0, y: 0, w: 10, h: 10 }, { x: 5, y: 5, w: 10, h: 10 }, true],
    ["touching edges", { x: 0, y: 0, w: 10, h: 10 }, { x: 10, y: 0, w: 10, h: 10 }, false],
    ["zero box strictly inside", { x: 5, y: 5, w: 0, h: 0 }, { x: 0, y: 0, w: 10, h: 10 }, true],
    ["zero box on the edge", { x: 0, y: 5, w: 0, h: 0 }, { x: 0, y: 0, w: 10, h: 10 }, false],
  ])("rectsOverlap: %s", (_n, a, b, want) => {
    expect(rectsOverlap(a, b)).toBe(want);
  });

  it.each([
    [["a", "b", "c"], ["b", "d"], ["a", "c", "d"]],
    [[], ["x", "y"], ["x", "y"]],
    [["x", "y"], ["y", "x"], []],
  ])("toggleIds %j %j", (cur, ids, want) => {
    expect(toggleIds(cur, ids)).toEqual(want);
  });

  it("handle points go round the box from the top-left corner", () => {
    const s = box(10, 20, 100, 50);
    expect(HANDLE_NAMES.map((n) => handlePoint(s, n))).toEqual([
      { x: 10, y: 20 },
      { x: 60, y: 20 },
      { x: 110, y: 20 },
      { x: 110, y: 45 },
      { x: 110, y: 70 },
      { x: 60, y: 70 },
      { x: 10, y: 70 },
      { x: 10, y: 45 },
    ]);
  });

  it("replaceShapes swaps shapes by id in their layers and leaves untouched layers shared", () => {
    const a = box(0, 0, 10, 10);
    const b = box(20, 0, 10, 10);
    const page = pageWith({ objects: [a] }, { objects: [b] });
    const moved = { ...b, x: 99 };
    const next = replaceShapes(page, [moved]);
    expect(next.layers[0]).toBe(page.layers[0]);
    expect(next.layers[1].objects).toEqual([moved]);
  });
});

describe("picking", () => {
  it("finds the topmost shape, skipping hidden and locked layers, with a 2-unit margin", () => {
    const low = box(0, 0, 100, 100);
    const high = box(50, 50, 100, 100);
    const locked = box(0, 0, 200, 200);
    const hidden = box(0, 0, 200, 200);
    const page = pageWith({ objects: [low, high] }, { locked: true, objects: [locked] }, { visible: false, objects: [hidden] });
    expect(shapeAt(page, { x: 60, y: 60 })?.id).toBe(high.id);
    expect(shapeAt(page, { x: 10, y: 10 })?.id).toBe(low.id);
    expect(shapeAt(page, { x: -2, y: 10 })?.id).toBe(low.id);
    expect(shapeAt(page, { x: -2.1, y: 10 })).toBeNull();
    expect(shapeAt(page, { x: 190, y: 190 })).toBeNull();
  });

  it("hits a handle within a square twice the drawn size, at any zoom", () => {
    const s = box(100, 100, 100, 50);
    for (const zoom of [0.5, 1, 2]) {
      const r = 7 / zoom;
      expect(handleAt(s, { x: 100 + r, y: 100 - r }, zoom)).toBe("nw");
      expect(handleAt(s, { x: 100 + r + 0.01, y: 100 }, zoom)).toBeNull();
      expect(handleAt(s, { x: 200, y: 150 }, zoom)).toBe("se");
    }
    expect(handleAt(null, { x: 0, y: 0 }, 1)).toBeNull();
  });

  it("picks a curve connector along the drawn curve, not the control polygon", () => {
    const a = box(0, 0, 100, 50);
    const b = box(300, 0, 100, 50);
    const c = { ...createConnector(a.id, b.id), kind: "curve" as const };
    const page = pageWith({ objects: [a, b, c] });
    const d = box(300, 200, 100, 50);
    const bent = { ...createConnector(a.id, d.id), kind: "curve" as const };
    const page2 = pageWith({ objects: [a, d, bent] });
    // Route: (50,50) -> control (200, 161) -> (350, 200). At t = 0.5 the curve is at (200, 143).
    expect(connectorAt(page2, { x: 200, y: 143 }, 1)?.id).toBe(bent.id);
    // The control point lies 18 units off the curve: on the polygon but not on the line drawn.
    expect(connectorAt(page2, { x: 200, y: 161 }, 1)).toBeNull();
    expect(connectorAt(page, { x: 200, y: 25 }, 1)?.id).toBe(c.id);
  });

  it("skips connectors with an end on a hidden layer and takes those of locked layers", () => {
    const a = box(0, 0, 100, 50);
    const b = box(300, 0, 100, 50);
    const hiddenEnd = box(300, 0, 100, 50);
    const ab = { ...createConnector(a.id, b.id), kind: "straight" as const };
    const ah = { ...createConnector(a.id, hiddenEnd.id), kind: "straight" as const };
    const page = pageWith({ objects: [a, b] }, { locked: true, objects: [ab] }, { visible: false, objects: [hiddenEnd] }, { objects: [ah] });
    expect(connectorAt(page, { x: 200, y: 27 }, 1)?.id).toBe(ab.id);
  });

  it("a click on one group member selects the members on visible layers", () => {
    const a = box(0, 0, 10, 10, "g1");
    const b = box(20, 0, 10, 10, "g1");
    const c = box(40, 0, 10, 10, "g1");
    const d = box(60, 0, 10, 10);
    const page = pageWith({ objects: [a, d] }, { locked: true, objects: [b] }, { visible: false, objects: [c] });
    expect(clickedSet(page, a)).toEqual([a.id, b.id]);
    expect(clickedSet(page, d)).toEqual([d.id]);
    const { moving, others } = movingSets(page, [a.id]);
    expect(moving.map((s) => s.id)).toEqual([a.id, b.id]);
    expect(others.map((s) => s.id)).toEqual([d.id]);
  });

  it("the rubber band takes shapes of visible layers, locked included, that strictly overlap", () => {
    const a = box(0, 0, 10, 10);
    const b = box(20, 0, 10, 10);
    const hidden = box(0, 0, 10, 10);
    const page = pageWith({ objects: [a] }, { locked: true, objects: [b] }, { visible: false, objects: [hidden] });
    expect(rubberHits(page, { x: -5, y: -5, w: 40, h: 40 })).toEqual([a.id, b.id]);
    expect(rubberHits(page, { x: 5, y: 5, w: 0, h: 0 })).toEqual([a.id]);
    expect(rubberHits(page, { x: 10, y: 0, w: 10, h: 10 })).toEqual([]);
  });
});

describe("wheelZoom", () => {
  it("keeps the page point under the pointer in place", () => {
    const { zoom, pan } = wheelZoom(1, { x: 48, y: 32 }, -100, { x: 300, y: 200 });
    expect(zoom).toBeCloseTo(1.08, 12);
    const before = { x: (300 - 48) / 1, y: (200 - 32) / 1 };
    expect((300 - pan.x) / zoom).toBeCloseTo(before.x, 9);
    expect((200 - pan.y) / zoom).toBeCloseTo(before.y, 9);
  });

  it.each([
    [3, -1],
    [0.25, 1],
    [0.25, 0],
  ])("at %d with delta %d nothing moves", (z, dy) => {
    const pan = { x: 17.3, y: -4.1 };
    expect(wheelZoom(z, pan, dy, { x: 333, y: 77 })).toEqual({ zoom: z, pan });
  });
});

describe("translatePath", () => {
  it.each([
    ["M 0 0 H 140 V 64 H 0 Z", "M 10 20 H 150 V 84 H 10 Z"],
    ["M 66 0 A 66 28 0 1 1 66 56 A 66 28 0 1 1 66 0 Z", "M 76 20 A 66 28 0 1 1 76 76 A 66 28 0 1 1 76 20 Z"],
    ["M 14 0 Q 120 0 120 14 Z", "M 24 20 Q 130 20 130 34 Z"],
    ["M 70 0 L 140 45 L 70 90 L 0 45 Z", "M 80 20 L 150 65 L 80 110 L 10 65 Z"],
  ])("%s", (d, want) => {
    expect(translatePath(d, 10, 20)).toBe(want);
  });
});
