import { describe, expect, it } from "vitest";
import { cullWindow, shiftedWindow, visibleArea, windowIsStale } from "./cullWindow";

const size = { width: 1000, height: 600 };

describe("the part of the page kept drawn", () => {
  it.each([
    // zoom, pan, visible area in page units
    [1, { x: 0, y: 0 }, { x: 0, y: 0, w: 1000, h: 600 }],
    [2, { x: 100, y: -50 }, { x: -50, y: 25, w: 500, h: 300 }],
    [0.25, { x: 48, y: 32 }, { x: -192, y: -128, w: 4000, h: 2400 }],
  ])("at zoom %d and pan %j the view shows %j", (zoom, pan, want) => {
    expect(visibleArea(zoom, pan, size)).toEqual(want);
  });

  it.each([
    // zoom, margin in page units: max(384, three tenths of 1000) pixels over the zoom
    [1, 384],
    [0.5, 768],
    [2, 192],
  ])("at zoom %d a fresh window is the view grown by %d on every side", (zoom, m) => {
    const v = visibleArea(zoom, { x: 0, y: 0 }, size);
    expect(cullWindow(null, zoom, { x: 0, y: 0 }, size)).toEqual({ x: v.x - m, y: v.y - m, w: v.w + 2 * m, h: v.h + 2 * m });
  });

  // From a window made at zoom 1 and pan (0, 0): kept while an eighth of the margin (48 px)
  // is left on every side, due to be made afresh after the frame once less than half (192 px) is.
  it.each([
    ["a small pan", 1, { x: -50, y: 30 }, true, false],
    ["a pan that leaves less than half the margin", 1, { x: -200, y: 0 }, true, true],
    ["a pan that leaves less than an eighth of the margin", 1, { x: 0, y: 340 }, false, false],
    ["zooming in a little", 1.3, { x: 0, y: 0 }, true, false],
    ["zooming in so far that the window is far too large", 3, { x: 0, y: 0 }, true, true],
    ["zooming out one wheel step about the middle", 1 / 1.08, { x: 500 - 500 / 1.08, y: 300 - 300 / 1.08 }, true, false],
    ["zooming out five wheel steps", 1.08 ** -5, { x: 500 - 500 * 1.08 ** -5, y: 300 - 300 * 1.08 ** -5 }, true, true],
    ["zooming out to half", 0.5, { x: 250, y: 150 }, false, false],
  ])("after %s (zoom %d, pan %j), the window is kept: %s, and due: %s", (_, zoom, pan, kept, due) => {
    const first = cullWindow(null, 1, { x: 0, y: 0 }, size);
    const next = cullWindow(first, zoom, pan, size);
    expect(next === first).toBe(kept);
    expect(windowIsStale(next, zoom, pan, size)).toBe(due);
    // Whatever it answers holds the whole view.
    const v = visibleArea(zoom, pan, size);
    expect(next.x <= v.x && next.y <= v.y && next.x + next.w >= v.x + v.w && next.y + next.h >= v.y + v.h).toBe(true);
  });

  it("sees a layer shifted by an offset through the window moved back by it", () => {
    expect(shiftedWindow({ x: 10, y: 20, w: 100, h: 50 }, { x: 30, y: -5 })).toEqual({ x: -20, y: 25, w: 100, h: 50 });
  });
});
