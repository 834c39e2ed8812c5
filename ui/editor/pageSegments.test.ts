import { describe, expect, it } from "vitest";
import type { DragPlan } from "./dragPlan";
import { LIVE, MOVING } from "./dragPlan";
import type { DrawnPage } from "./drawnPage";
import { CHUNK, MAX_OWN_LAYERS, pageSegments } from "./pageSegments";
import type { Segment } from "./pageSegments";
import { CANVAS_WHOLE_LINE } from "./textRuns";

// A drawing of 3 connectors (positions 0-2) and 2.5 chunks of shapes.
const CC = 3;
const N = CC + 2 * CHUNK + CHUNK / 2;
const range = (a: number, b: number) => Array.from({ length: b - a }, (_, i) => a + i);
/** The drawing, the objects at `long` holding a text drawn in runs. */
function drawing(long: number[] = []): DrawnPage {
  const text = (i: number) => (long.includes(i) ? "w ".repeat(CANVAS_WHOLE_LINE) : "short");
  const objects = range(0, N).map((i) => (i < CC ? { type: "connector", label: text(i) } : { type: "shape", text: text(i) }));
  return { connectorCount: CC, objects, keys: range(0, N).map((i) => `o${i}`) } as unknown as DrawnPage;
}
const drawn = drawing();
const all = Int32Array.from(range(0, N));

/** A plan with the given positions moving (and live), in place or lifted. */
function plan(moving: number[], live: number[] = [], inPlace = true): DragPlan {
  const roles = new Uint8Array(N);
  for (const i of moving) roles[i] = MOVING;
  for (const i of live) roles[i] = LIVE;
  return { roles, inPlace } as DragPlan;
}

/** Segments as [key, moving, first position, last position, count]. */
const brief = (ss: Segment[]) => ss.map((s) => [s.key, s.moving, s.positions[0], s.positions[s.positions.length - 1], s.positions.length]);
/** Segments as [key, the position the layer is placed on]. */
const anchors = (ss: Segment[]) => ss.map((s) => [s.key, s.anchorAt]);

const S = (k: number) => CC + k; // position of the k-th shape

describe("the layers of the drawing", () => {
  it("puts the objects near the view into chunks of consecutive positions, leaving out empty chunks", () => {
    expect(brief(pageSegments(drawn, all, null, null).connectors)).toEqual([["c0", false, 0, 2, 3]]);
    expect(brief(pageSegments(drawn, all, null, null).shapes)).toEqual([
      ["s0", false, S(0), S(CHUNK - 1), CHUNK],
      ["s1", false, S(CHUNK), S(2 * CHUNK - 1), CHUNK],
      ["s2", false, S(2 * CHUNK), S(2 * CHUNK + CHUNK / 2 - 1), CHUNK / 2],
    ]);
    const near = Int32Array.from([1, S(5), S(7), S(2 * CHUNK + 1)]);
    expect(brief(pageSegments(drawn, near, null, null).shapes)).toEqual([
      ["s0", false, S(5), S(7), 2],
      ["s2", false, S(2 * CHUNK + 1), S(2 * CHUNK + 1), 1],
    ]);
  });

  it.each([
    [
      "a run in the middle of a chunk splits it around the run",
      plan(range(S(CHUNK + 10), S(CHUNK + 20))),
      [
        ["s0", false, S(0), S(CHUNK - 1), CHUNK],
        ["s1", false, S(CHUNK), S(CHUNK + 9), 10],
        ["s1.1", true, S(CHUNK + 10), S(CHUNK + 19), 10],
        ["s1.2", false, S(CHUNK + 20), S(2 * CHUNK - 1), CHUNK - 20],
        ["s2", false, S(2 * CHUNK), S(2 * CHUNK + CHUNK / 2 - 1), CHUNK / 2],
      ],
    ],
    [
      "a chunk that moves whole keeps its key",
      plan(range(S(0), S(CHUNK + 1))),
      [
        ["s0", true, S(0), S(CHUNK - 1), CHUNK],
        ["s1", true, S(CHUNK), S(CHUNK), 1],
        ["s1.1", false, S(CHUNK + 1), S(2 * CHUNK - 1), CHUNK - 1],
        ["s2", false, S(2 * CHUNK), S(2 * CHUNK + CHUNK / 2 - 1), CHUNK / 2],
      ],
    ],
    [
      "lifted moving objects go above the still ones, the chunks keeping their keys",
      plan([S(1), S(3), S(CHUNK + 2)], [], false),
      [
        ["s0", false, S(0), S(CHUNK - 1), CHUNK - 2],
        ["s1", false, S(CHUNK), S(2 * CHUNK - 1), CHUNK - 1],
        ["s2", false, S(2 * CHUNK), S(2 * CHUNK + CHUNK / 2 - 1), CHUNK / 2],
        ["s-lifted", true, S(1), S(CHUNK + 2), 3],
      ],
    ],
  ])("%s", (_, p, want) => {
    expect(brief(pageSegments(drawn, all, p, all).shapes)).toEqual(want);
  });

  it("leaves live connectors to the gesture and takes moving objects near the shifted view", () => {
    const p = plan([0, S(0), S(1), S(2)], [1]);
    // Near the view: connectors 0-2 and shapes 0-9; near the shifted view: only shape 2 of the moving ones.
    const near = Int32Array.from([0, 1, 2, ...range(S(0), S(10))]);
    const shifted = Int32Array.from([S(2), S(3)]);
    const segs = pageSegments(drawn, near, p, shifted);
    expect(brief(segs.connectors)).toEqual([["c0", false, 2, 2, 1]]);
    expect(brief(segs.shapes)).toEqual([
      ["s0", true, S(2), S(2), 1],
      ["s0.1", false, S(3), S(9), 7],
    ]);
  });

  it.each([
    ["near the view", null, [["s0", S(0)], ["s1", S(CHUNK)]]],
    ["during a move of shapes in the middle of a chunk", plan([S(5), S(6)]), [["s0", S(0)], ["s0.1", S(5)], ["s0.2", S(0)], ["s1", S(CHUNK)]]],
  ] as const)("places a chunk's still layers on its first object, drawn or not, %s", (_, p, want) => {
    const near = Int32Array.from([...range(S(3), S(10)), ...range(S(CHUNK + 7), S(CHUNK + 9))]);
    expect(anchors(pageSegments(drawn, near, p, p ? near : null).shapes)).toEqual(want);
  });

  it("gives still objects with a long text layers of their own, which keep their keys while a gesture splits their chunk", () => {
    const d = drawing([1, S(4), S(8)]);
    const still = pageSegments(d, all, null, null);
    expect(brief(still.connectors)).toEqual([
      ["c0", false, 0, 0, 1],
      ["c:o1", false, 1, 1, 1],
      ["c0.1", false, 2, 2, 1],
    ]);
    const shapes = [
      ["s0", false, S(0), S(3), 4],
      ["s:o" + S(4), false, S(4), S(4), 1],
      ["s0.1", false, S(5), S(7), 3],
      ["s:o" + S(8), false, S(8), S(8), 1],
      ["s0.2", false, S(9), S(CHUNK - 1), CHUNK - 9],
    ];
    expect(brief(still.shapes).slice(0, 5)).toEqual(shapes);
    expect(anchors(still.shapes).slice(0, 5)).toEqual([["s0", S(0)], ["s:o" + S(4), S(4)], ["s0.1", S(0)], ["s:o" + S(8), S(8)], ["s0.2", S(0)]]);
    // A move of shape 6: the long texts before and after it keep their layers; a moving long text is drawn with the gesture.
    const moving = brief(pageSegments(d, all, plan([S(6), S(8)]), all).shapes).slice(0, 7);
    expect(moving).toContainEqual(["s:o" + S(4), false, S(4), S(4), 1]);
    expect(moving.filter((s) => s[1] === true).map((s) => [s[2], s[3]])).toEqual([[S(6), S(6)], [S(8), S(8)]]);
    expect(moving.some((s) => s[0] === "s:o" + S(8))).toBe(false);
  });

  it("draws long texts past the bound of own layers in their chunks", () => {
    const long = range(S(0), N);
    expect(long.length).toBeGreaterThan(MAX_OWN_LAYERS);
    const segs = pageSegments(drawing(long), all, null, null).shapes;
    expect(segs.filter((s) => s.key.startsWith("s:")).length).toBe(MAX_OWN_LAYERS);
    expect(segs.reduce((n, s) => n + s.positions.length, 0)).toBe(N - CC);
  });
});
