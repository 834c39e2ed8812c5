import { describe, expect, it } from "vitest";
import { drawnRuns, MAX_DRAWN_RUNS, runBounds, runsWithin } from "./textRuns";

const EMOJI = "\u{1f600}"; // two code units
const ACUTE = "\u0301"; // a combining mark

describe("runBounds", () => {
  it.each([
    ["an empty text", "", 32, [0]],
    ["a text shorter than a run", "abc", 32, [0, 3]],
    ["a text of whole runs", "x".repeat(96), 32, [0, 32, 64, 96]],
    ["a text with a short last run", "x".repeat(100), 32, [0, 32, 64, 96, 100]],
    ["a pair of surrogates across a run's end", "x".repeat(31) + EMOJI + "yy", 32, [0, 33, 35]],
    ["a combining mark after a run's end", "x".repeat(32) + ACUTE + ACUTE + "y", 32, [0, 34, 35]],
    ["a joined sequence across a run's end", "x".repeat(31) + "\u{1f469}\u200d\u{1f4bb}z", 32, [0, 36, 37]],
    ["endless combining marks", "x" + ACUTE.repeat(200), 32, [0, 64, 128, 192, 201]],
  ])("%s", (_, text, length, bounds) => {
    expect(runBounds(text, length)).toEqual(bounds);
  });

  it("cuts a word of a million letters into runs that give it back whole", () => {
    const word = "abcdefghij".repeat(100_000);
    const bounds = runBounds(word);
    expect(bounds[0]).toBe(0);
    expect(bounds.at(-1)).toBe(word.length);
    expect(bounds.slice(1).map((end, k) => word.slice(bounds[k], end)).join("")).toBe(word);
    expect(bounds.every((b, k) => k === 0 || b - bounds[k - 1] === 32 || b === word.length)).toBe(true);
  });
});

describe("runsWithin", () => {
  // Four runs, 10 wide each, the line starting at 100: [100, 110], [110, 120], [120, 130], [130, 140].
  const edges = [0, 10, 20, 30, 40];
  it.each([
    ["the whole line", 0, 1000, [0, 4]],
    ["a span inside one run", 112, 118, [1, 2]],
    ["a span across two runs", 115, 125, [1, 3]],
    ["a span touching a run's edge", 130, 135, [2, 4]],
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
