import { describe, expect, it } from "vitest";
import { LONG_LINE, lineRuns, MAX_RUN, runBounds } from "./lineRuns";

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
    // Runs end after white space: after the first blank at or past the run's length.
    ["short words", "abcd ".repeat(20), 32, [0, 35, 70, 100]],
    ["a blank right at the run's length", "x".repeat(31) + " " + "y".repeat(40), 32, [0, 32, 64, 72]],
    ["a word longer than a run, up to its blank", "x".repeat(100) + " " + "y".repeat(40), 32, [0, 101, 133, 141]],
    ["a word too long for a run, after the blank before it", "ab " + "x".repeat(200), 32, [0, 3, 35, 67, 99, 131, 163, 195, 203]],
    ["a run of blanks", " ".repeat(100), 32, [0, 32, 64, 96, 100]],
    ["a combining mark on a blank", "x".repeat(31) + " " + ACUTE + "y".repeat(10), 32, [0, 33, 43]],
    ["other white space", "abcd\t".repeat(7) + "abc\u3000".repeat(3), 32, [0, 35, 47]],
  ])("%s", (_, text, length, bounds) => {
    expect(runBounds(text, length)).toEqual(bounds);
  });

  it("cuts a word of a million letters between blanks into runs that give it back whole", () => {
    const text = "a " + "abcdefghij".repeat(100_000) + " b";
    const bounds = runBounds(text);
    expect(bounds.slice(0, 3)).toEqual([0, 2, 34]);
    expect(bounds.slice(1).map((end, k) => text.slice(bounds[k], end)).join("")).toBe(text);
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
  // A label that kerning and ligatures change ("AV", "ffi"), drawn whole only when it is one run.
  const label = (n: number) => "AVAToffice fiord WAVE ".repeat(Math.ceil(n / 22)).slice(0, n);

  it.each([
    ["an empty line", ""],
    ["a label of 175 characters", label(175)],
    ["a word of LONG_LINE letters", "x".repeat(LONG_LINE)],
    ["a label of LONG_LINE characters", label(LONG_LINE)],
  ])("leaves %s whole", (_, text) => {
    expect(lineRuns(text)).toEqual([text]);
  });

  it("cuts a label one character longer after its blanks", () => {
    const text = label(LONG_LINE + 1);
    const runs = lineRuns(text);
    expect(runs.length).toBeGreaterThan(1);
    expect(runs.join("")).toBe(text);
    expect(runs.slice(0, -1).every((r) => r.endsWith(" ") && r.length <= MAX_RUN)).toBe(true);
  });

  it("cuts a word of one character more into runs of whole characters", () => {
    const text = "\u{1f600}".repeat((LONG_LINE + 2) / 2);
    const runs = lineRuns(text);
    expect(runs.length).toBeGreaterThan(1);
    expect(runs.join("")).toBe(text);
    expect(runs.every((r) => r.codePointAt(0)! > 0xffff)).toBe(true);
  });
});
