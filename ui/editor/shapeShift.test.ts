import { describe, expect, it } from "vitest";
import type { DiagramObject, Layer, Page, Shape } from "../model/document";
import { createConnector, createLayer, createPage, createShape } from "../model/document";
import { planShapeShift, shiftedPage } from "./shapeShift";
import { replaceShapes } from "./surface";

const shape = (id: string, x: number): Shape => ({ ...createShape("rect", x, 0, 80, 40), id });
function pageWith(...layers: Array<Partial<Layer> & { objects: DiagramObject[] }>): Page {
  return { ...createPage(), layers: layers.map((l, i) => ({ ...createLayer("Layer " + (i + 1)), ...l })) };
}

const [a, b, c, d] = [shape("a", 0), shape("b", 100), shape("c", 200), shape("d", 300)];
const dupFirst = shape("dup", 400);
const dupSecond = shape("dup", 500);
const page = pageWith(
  { objects: [a, createConnector("a", "b"), b, dupFirst] },
  { objects: [c, dupSecond], visible: false },
  { objects: [d], locked: true },
);
const shifted = (origin: Shape[], dx: number, dy: number) => origin.map((s) => ({ ...s, x: s.x + dx, y: s.y + dy }));

describe("shifting shapes found once at the press", () => {
  it.each<[string, Shape[]]>([
    ["one shape", [a]],
    ["shapes on several layers, hidden and locked ones included", [a, c, d]],
    ["a duplicated identifier (the last of the origin replaces every one)", [dupFirst, dupSecond]],
    ["nothing", []],
  ])("moves %s as replaceShapes does", (_, origin) => {
    const plan = planShapeShift(page, origin);
    let p = page;
    for (const [dx, dy] of [[10, 5], [-3, 40], [0, 0]]) {
      const want = replaceShapes(p, shifted(origin, dx, dy));
      p = shiftedPage(plan, p, dx, dy);
      expect(p).toEqual(want);
    }
  });

  it("looks shapes up by id again when the page no longer has them in their places", () => {
    const plan = planShapeShift(page, [b]);
    const reordered = { ...page, layers: [{ ...page.layers[0], objects: [b, a] }, ...page.layers.slice(1)] };
    expect(shiftedPage(plan, reordered, 7, 7)).toEqual(replaceShapes(reordered, shifted([b], 7, 7)));
    const fewer = { ...page, layers: page.layers.slice(1) };
    expect(shiftedPage(plan, fewer, 7, 7)).toEqual(replaceShapes(fewer, shifted([b], 7, 7)));
  });

  it("keeps the layers without moving shapes", () => {
    const next = shiftedPage(planShapeShift(page, [a]), page, 1, 1);
    expect(next.layers[1]).toBe(page.layers[1]);
    expect(next.layers[2]).toBe(page.layers[2]);
  });
});
