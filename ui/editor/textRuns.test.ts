import { describe, expect, it } from "vitest";
import { drawnRuns, MAX_DRAWN_RUNS, pageSpan, rotatedSpan, runsWithin } from "./textRuns";

describe("runsWithin", () => {
  // Four runs, 10 wide each, the line starting at 100: [100, 110], [110, 120], [120, 130], [130, 140].
  const edges = [0, 10, 20, 30, 40];
  it.each([
    ["the whole line", 0, 1000, [0, 4]],
    ["a span inside one run", 112, 118, [1, 2]],
    ["a span across two runs", 115, 125, [1, 3]],
    ["a span touching a run's edge", 130, 135, [2, 4]],
    ["a span ending at a run's edge", 105, 120, [0, 3]],
    ["a span left of the line", 0, 99, [0, 0]],
    ["a span right of the line", 141, 200, [4, 4]],
    ["an empty span", 120, 110, [0, 0]],
    ["a span that is not a number", NaN, 120, [0, 0]],
  ])("%s", (_, from, to, range) => {
    expect(runsWithin(edges, 100, from as number, to as number)).toEqual(range);
  });

  it("takes every run of no width at a point in the span", () => {
    expect(runsWithin([0, 0, 0, 0], 50, 40, 60)).toEqual([0, 3]);
  });
});

describe("drawnRuns", () => {
  // "aaaabbbbccccdddd" in runs of 4, each 40 wide: a line 160 wide.
  const text = "aaaabbbbccccdddd";
  const bounds = [0, 4, 8, 12, 16];
  const edges = [0, 40, 80, 120, 160];
  it.each([
    ["a line within the span is drawn as placed", "middle", 500, 0, 1000, ["aaaa", "bbbb", "cccc", "dddd"], 500, "middle"],
    ["a centred line cut on the left starts at its first run drawn", "middle", 500, 470, 1000, ["bbbb", "cccc", "dddd"], 460, "start"],
    ["a centred line cut on both sides", "middle", 500, 470, 510, ["bbbb", "cccc"], 460, "start"],
    ["a line anchored at its end", "end", 500, 430, 1000, ["cccc", "dddd"], 420, "start"],
    ["a line anchored at its start", "start", 500, 0, 550, ["aaaa", "bbbb"], 500, "start"],
    ["a line outside the span", "start", 500, 0, 400, [], 500, "start"],
  ] as const)("%s", (_, anchor, x, from, to, runs, at, drawnAnchor) => {
    expect(drawnRuns(text, bounds, edges, x, anchor, from, to)).toEqual({ runs, x: at, anchor: drawnAnchor });
  });

  it("draws at most so many runs of glyphs that take no room", () => {
    const n = MAX_DRAWN_RUNS + 10;
    const many = "x".repeat(n);
    const d = drawnRuns(many, Array.from({ length: n + 1 }, (_, k) => k), new Float64Array(n + 1), 0, "middle", -10, 10);
    expect(d.runs).toHaveLength(MAX_DRAWN_RUNS);
    expect(d.anchor).toBe("start");
  });
});

describe("the span of the view", () => {
  const near = { x: 100, y: 50, w: 400, h: 200 };
  // A shape 100 by 40 whose centre lies at (300, 150), in the middle of the view.
  const shape = { x: 250, y: 130, w: 100, h: 40 };
  const close = (span: { from: number; to: number } | null) => span && { from: Math.round(span.from * 1e6) / 1e6, to: Math.round(span.to * 1e6) / 1e6 };

  it.each([
    ["no view", undefined, null],
    ["an unbounded view", { x: -Infinity, y: -Infinity, w: Infinity, h: Infinity }, null],
    ["a view", near, { from: 100, to: 500 }],
  ])("on the page, of %s", (_, box, span) => {
    expect(pageSpan(box)).toEqual(span);
  });

  it.each([
    // Unturned: the view's left and right edges, from the shape's corner.
    [0, { from: -150, to: 250 }],
    // Half a turn: the same edges mirrored about the box's middle.
    [180, { from: -150, to: 250 }],
    // A quarter turn: the shape's x runs along the page's y, from the view's top and bottom edges.
    [90, { from: -50, to: 150 }],
    [-90, { from: -50, to: 150 }],
  ])("of a shape turned by %d degrees", (rotation, span) => {
    expect(close(rotatedSpan(near, shape, rotation))).toEqual(span);
  });

  it("of a shape turned in an unbounded view is unbounded", () => {
    expect(rotatedSpan({ x: -Infinity, y: -Infinity, w: Infinity, h: Infinity }, shape, 30)).toBeNull();
  });
});
