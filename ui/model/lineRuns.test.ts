import { describe, expect, it } from "vitest";
import { LONG_LINE, lineRuns, runBounds } from "./lineRuns";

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

describe("lineRuns", () => {
  it.each([
    ["an empty line", ""],
    ["a line of ordinary length", "x".repeat(LONG_LINE)],
  ])("leaves %s whole", (_, text) => {
    expect(lineRuns(text)).toEqual([text]);
  });

  it("cuts a longer line into runs that give it back whole", () => {
    const text = "\u{1f600}".repeat(LONG_LINE);
    const runs = lineRuns(text);
    expect(runs.length).toBeGreaterThan(1);
    expect(runs.join("")).toBe(text);
    expect(runs.every((r) => r.codePointAt(0)! > 0xffff)).toBe(true);
  });
});
