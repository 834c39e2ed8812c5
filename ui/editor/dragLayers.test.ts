import { describe, expect, it } from "vitest";
import type { Page, Shape } from "../model/document";
import { createLayer, createPage, createShape } from "../model/document";
import { DragLayers } from "./dragLayers";
import { planDrag } from "./dragPlan";
import { drawnPage } from "./drawnPage";

const shape = (id: string, x: number): Shape => ({ ...createShape("rect", x, 0, 80, 40), id });
const [a, b] = [shape("a", 0), shape("b", 200)];
const page: Page = { ...createPage(), layers: [{ ...createLayer("Layer 1"), objects: [a, b] }] };

describe("the handles of a shape during a gesture", () => {
  it.each([
    // gesture, shapes it carries, shape asked, drawn on the shape at (x, w), shifted by the layer
    ["a move", "move", [a], "a", 0, 80, true],
    ["a move, a shape it does not carry", "move", [a], "b", 200, 80, false],
    ["a resize", "resize", [a], "a", 0, 120, false],
  ] as const)("%s draws them on the right shape", (_, kind, carried, id, x, w, shifted) => {
    const drag = new DragLayers(planDrag(drawnPage(page), carried, kind)!);
    if (kind === "move") drag.shift({ x: 30, y: 10 });
    else drag.resized = new Map([["a", { ...a, w: 120 }]]);
    const s = drag.handleShape(id)!;
    expect([s.x, s.w]).toEqual([x, w]);
    expect(drag.shifts(id)).toBe(shifted);
    // The shape as the gesture has it is where the shifted handles show.
    if (shifted) expect(drag.current(id)).toMatchObject({ x: 30, y: 10 });
  });
});
