import { describe, expect, it } from "vitest";
import type { DragPlan } from "./dragPlan";
import { LIVE, MOVING } from "./dragPlan";
import type { DrawnPage } from "./drawnPage";
import { CHUNK, pageSegments } from "./pageSegments";
import type { Segment } from "./pageSegments";

// A drawing of 3 connectors (positions 0-2) and 2.5 chunks of shapes.
const CC = 3;
const N = CC + 2 * CHUNK + CHUNK / 2;
const drawn = { connectorCount: CC } as DrawnPage;
const range = (a: number, b: number) => Array.from({ length: b - a }, (_, i) => a + i);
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
});
