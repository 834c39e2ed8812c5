import { describe, expect, it } from "vitest";
import type { Box } from "../model/geometry";
import { buildSpatialIndex } from "./spatialIndex";

/** Boxes as [left, top, right, bottom] each. */
function indexOf(boxes: Array<readonly [number, number, number, number]>) {
  return buildSpatialIndex(Float64Array.from(boxes.flat()));
}

/** The answer a linear scan gives: every box meeting the query, touching included. */
function scan(boxes: Array<readonly [number, number, number, number]>, q: Box): number[] {
  const out: number[] = [];
  boxes.forEach(([x0, y0, x1, y1], i) => {
    if (x0 <= q.x + q.w && x1 >= q.x && y0 <= q.y + q.h && y1 >= q.y) out.push(i);
  });
  return out;
}

describe("spatial index", () => {
  const grid = Array.from({ length: 500 }, (_, i) => {
    const x = (i % 25) * 200;
    const y = Math.floor(i / 25) * 120;
    return [x, y, x + 140, y + 64] as const;
  });

  it.each([
    ["a window in the middle", { x: 1000, y: 500, w: 900, h: 400 }],
    ["a window touching edges only", { x: 140, y: 64, w: 60, h: 56 }],
    ["a single point inside a box", { x: 210, y: 130, w: 0, h: 0 }],
    ["a window beyond everything", { x: 9000, y: 9000, w: 10, h: 10 }],
    ["a window holding everything", { x: -1e6, y: -1e6, w: 2e6, h: 2e6 }],
    ["a window straddling the top-left corner", { x: -50, y: -50, w: 100, h: 100 }],
  ])("answers %s as a scan does, in ascending order", (_, q) => {
    expect([...indexOf(grid).query(q)]).toEqual(scan(grid, q));
  });

  it("finds huge, overlapping and zero-size boxes, and never non-finite ones", () => {
    const boxes = [
      [0, 0, 10, 10],
      [-5e5, -5e5, 5e5, 5e5], // covers far more cells than an item may
      [3, 3, 3, 3], // a point
      [5, 5, NaN, 8],
      [2, 2, Infinity, 4],
      [1e7, 1e7, 1e7 + 10, 1e7 + 10], // far away, stretching the grid
    ] as const;
    const idx = indexOf(boxes as unknown as Array<readonly [number, number, number, number]>);
    expect([...idx.query({ x: 2, y: 2, w: 2, h: 2 })]).toEqual([0, 1, 2]);
    expect([...idx.query({ x: 1e7 + 5, y: 1e7 + 5, w: 1, h: 1 })]).toEqual([5]);
    expect([...idx.query({ x: 4e5, y: 4e5, w: 1, h: 1 })]).toEqual([1]);
  });

  it.each([
    ["negative size", { x: 0, y: 0, w: -1, h: 5 }],
    ["NaN", { x: NaN, y: 0, w: 5, h: 5 }],
  ])("answers nothing for a query of %s", (_, q) => {
    expect(indexOf(grid).query(q)).toHaveLength(0);
  });

  it("answers nothing on an empty index, and stays right over many queries", () => {
    expect(indexOf([]).query({ x: 0, y: 0, w: 10, h: 10 })).toHaveLength(0);
    const idx = indexOf(grid);
    for (let k = 0; k < 300; k++) {
      const q = { x: (k * 37) % 5000, y: (k * 53) % 1200, w: 300, h: 200 };
      expect([...idx.query(q)]).toEqual(scan(grid, q));
    }
  });
});
