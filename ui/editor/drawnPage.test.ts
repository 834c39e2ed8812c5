import { describe, expect, it } from "vitest";
import type { Connector, DiagramObject, Layer, Page, Shape } from "../model/document";
import { createConnector, createLayer, createPage, createShape, replaceObjects } from "../model/document";
import { buildDrawnPage, drawnPage } from "./drawnPage";
import type { DrawnPage } from "./drawnPage";

const shape = (id: string, x: number, y = 0): Shape => ({ ...createShape("rect", x, y, 80, 40, "text " + id), id });
const link = (id: string, a: string, b: string): Connector => ({ ...createConnector(a, b, "elbow"), id });

function pageWith(...layers: Array<Partial<Layer> & { objects: DiagramObject[] }>): Page {
  return { ...createPage(), layers: layers.map((l, i) => ({ ...createLayer("Layer " + (i + 1)), ...l })) };
}

// Two visible layers and a hidden one; a duplicated identifier; a connector to a hidden shape; shapes
// enough that a few changed records are made from the drawing before.
const base = pageWith(
  { objects: [shape("a", 0), shape("b", 200), link("ab", "a", "b"), shape("dup", 400), link("bh", "b", "h")] },
  { objects: [shape("c", 0, 300), link("ca", "c", "a"), shape("dup", 600, 300), ...Array.from({ length: 20 }, (_, i) => shape("f" + i, i * 50, 800))] },
  { objects: [shape("h", 900)], visible: false },
);

const objectOf = (p: Page, id: string) => p.layers.flatMap((l) => l.objects).find((o) => o.id === id)!;
const moved = (p: Page, id: string, dx: number) => replaceObjects(p, [{ ...(objectOf(p, id) as Shape), x: (objectOf(p, id) as Shape).x + dx }]);
const withLayer = (p: Page, i: number, patch: Partial<Layer>) => ({ ...p, layers: p.layers.map((l, k) => (k === i ? { ...l, ...patch } : l)) });

/** What the canvas reads of a drawing. */
const summary = (d: DrawnPage) => ({
  objects: d.objects,
  keys: d.keys,
  connectorCount: d.connectorCount,
  shapes: [...d.shapes],
  extents: [...d.extents],
  near: [...d.index.query({ x: 150, y: -50, w: 300, h: 400 })],
});

describe("the drawing of a page made from the one before", () => {
  it.each<[string, boolean, (p: Page) => Page]>([
    ["a shape moved", true, (p) => moved(p, "a", 500)],
    ["two shapes moved on two layers", true, (p) => moved(moved(p, "b", -50), "c", 70)],
    ["the second shape of a duplicated identifier moved", true, (p) => replaceObjects(p, [{ ...(p.layers[1].objects[2] as Shape), x: 5 }])],
    ["a connector relabelled", true, (p) => replaceObjects(p, [{ ...(objectOf(p, "ab") as Connector), label: "a long label here" }])],
    ["a layer locked", true, (p) => withLayer(p, 0, { locked: true })],
    ["a layer hidden", false, (p) => withLayer(p, 1, { visible: false })],
    ["a layer shown", false, (p) => withLayer(p, 2, { visible: true })],
    ["a shape added", false, (p) => withLayer(p, 0, { objects: [...p.layers[0].objects, shape("new", 50, 50)] })],
    ["objects reordered", false, (p) => withLayer(p, 0, { objects: [...p.layers[0].objects].reverse() })],
    ["a connector re-attached", false, (p) => replaceObjects(p, [{ ...(objectOf(p, "ab") as Connector), to: { shapeId: "c", port: "auto" } }])],
    ["a layer added", false, (p) => ({ ...p, layers: [...p.layers, createLayer("more")] })],
  ])("after %s is the same as one made afresh (made from the one before: %s)", (_, fromBefore, edit) => {
    const before = drawnPage(base);
    const next = edit(base);
    const after = drawnPage(next);
    expect(after).not.toBe(before);
    // Only a drawing made from the one before shares its keys.
    expect(after.keys === before.keys).toBe(fromBefore);
    expect(summary(after)).toEqual(summary(buildDrawnPage(next)));
    expect(new Set(after.keys).size).toBe(after.keys.length);
  });

  it("is remembered per page", () => {
    expect(drawnPage(base)).toBe(drawnPage(base));
  });
});
