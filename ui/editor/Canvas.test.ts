import { describe, expect, it } from "vitest";
import type { DiagramObject, Layer, Page, Shape } from "../model/document";
import { createConnector, createLayer, createPage, createShape } from "../model/document";
import { boxPath, planDrag } from "./Canvas";

function pageWith(...layers: Array<Partial<Layer> & { objects: DiagramObject[] }>): Page {
  const p = createPage();
  return { ...p, layers: layers.map((l, i) => ({ ...createLayer("Layer " + (i + 1)), ...l })) };
}

const shape = (x: number, y: number): Shape => createShape("rect", x, y, 80, 40);

describe("drawing a move apart from the page", () => {
  it("takes the moving shapes and every drawn connector attached to them, and nothing else", () => {
    const [a, b, c, hiddenOne] = [shape(0, 0), shape(200, 0), shape(400, 0), shape(600, 0)];
    const ab = createConnector(a.id, b.id, "elbow");
    const bc = createConnector(b.id, c.id, "straight");
    const toHidden = createConnector(a.id, hiddenOne.id, "curve");
    const page = pageWith({ objects: [a, b, c, ab, bc, toHidden] }, { objects: [hiddenOne], visible: false });
    const plan = planDrag(page, [a])!;
    expect([...plan.hidden].sort((x, y) => x.id.localeCompare(y.id))).toEqual([ab, a].sort((x, y) => x.id.localeCompare(y.id)));
    expect([...planDrag(page, [b])!.hidden]).toHaveLength(3);
  });

  it("spans everything drawn, shapes off the page included", () => {
    const far = shape(-500, 3000);
    const page = pageWith({ objects: [shape(0, 0), far] });
    const e = planDrag(page, [far])!.extent;
    expect(e.x).toBeLessThanOrEqual(-500);
    expect(e.y + e.h).toBeGreaterThanOrEqual(3040);
    expect(e.x + e.w).toBeGreaterThanOrEqual(page.width);
  });

  it("gives up on moves scattered over many places of the stacking order, and on empty moves", () => {
    const shapes = Array.from({ length: 40 }, (_, i) => shape(i * 100, 0));
    const page = pageWith({ objects: shapes });
    expect(planDrag(page, shapes.filter((_, i) => i % 2 === 0))).toBeNull();
    expect(planDrag(page, shapes.slice(5, 30))).not.toBeNull();
    expect(planDrag(page, [])).toBeNull();
  });
});

describe("boxPath", () => {
  it.each([
    [[10, 20, 30, 40], "M 10 20 h 30 v 40 h -30 Z"],
    [[0, 0, 0, 40], ""],
    [[0, 0, 5, 0], ""],
    [[0, 0, -5, 5], ""],
  ] as const)("%j draws like a rect", ([x, y, w, h], want) => {
    expect(boxPath(x, y, w, h)).toBe(want);
  });
});
