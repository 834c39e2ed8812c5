import { describe, expect, it } from "vitest";
import { lineRuns, runBounds } from "./lineRuns";

const EMOJI = "\u{1f600}"; // two code units
const ACUTE = "\u0301"; // a combining mark
const THUMB = "\u{1f44d}"; // two code units
const ZWJ = "\u200d";
const SELECTOR = "\u{e0100}"; // a variation selector of two code units

describe("runBounds", () => {
  it.each([
    ["an empty text", "", 32, [0]],
    ["a text shorter than a run", "abc", 32, [0, 3]],
    ["a text of whole runs", "x".repeat(96), 32, [0, 32, 64, 96]],
    ["a text with a short last run", "x".repeat(100), 32, [0, 32, 64, 96, 100]],
    ["a pair of surrogates across a run's end", "x".repeat(31) + EMOJI + "yy", 32, [0, 33, 35]],
    ["a combining mark after a run's end", "x".repeat(32) + ACUTE + ACUTE + "y", 32, [0, 34, 35]],
    ["a joined sequence across a run's end", "x".repeat(31) + "\u{1f469}\u200d\u{1f4bb}z", 32, [0, 36, 37]],
    ["a character of 200 combining marks", "x" + ACUTE.repeat(200), 32, [0, 201]],
    ["a long chain of joined emoji", THUMB + (ZWJ + THUMB).repeat(400), 32, [0, 1202]],
    ["a letter with 600 variation selectors", "a" + SELECTOR.repeat(600), 32, [0, 1201]],
    ["a flag across a run's end", "x".repeat(31) + "\u{1f1eb}\u{1f1f7}\u{1f1e9}\u{1f1ea}" + "y".repeat(40), 32, [0, 35, 67, 79]],
    ["a conjunct of 21 consonants", "\u0915\u094d".repeat(20) + "\u0915" + "y".repeat(40), 32, [0, 41, 73, 81]],
    ["a carriage return and its line feed", "x".repeat(31) + "\r\n" + "y".repeat(40), 32, [0, 33, 65, 73]],
    // A character of more than 2,048 code units is cut between its code points.
    ["endless combining marks", "x" + ACUTE.repeat(3000), 32, [0, ...Array.from({ length: 93 }, (_, k) => 32 * (k + 1)), 3001]],
    // Runs end after white space: after the first blank at or past the run's length.
    ["short words", "abcd ".repeat(20), 32, [0, 35, 70, 100]],
    ["a blank right at the run's length", "x".repeat(31) + " " + "y".repeat(40), 32, [0, 32, 64, 72]],
    ["a word longer than a run, up to its blank", "x".repeat(100) + " " + "y".repeat(40), 32, [0, 101, 133, 141]],
    // A run reaches at most 128 code units to the end of its word.
    ["a word of 127 letters and its blank", "x".repeat(127) + " " + "y".repeat(40), 32, [0, 128, 160, 168]],
    ["a word of 129 letters", "x".repeat(129) + " " + "y".repeat(40), 32, [0, 32, 130, 162, 170]],
    ["a run that ends with the text's last blank", "x".repeat(40) + " ", 32, [0, 41]],
    ["a word too long for a run, after the blank before it", "ab " + "x".repeat(200), 32, [0, 3, 35, 67, 99, 131, 163, 195, 203]],
    ["a run of blanks", " ".repeat(100), 32, [0, 32, 64, 96, 100]],
    ["a combining mark on a blank", "x".repeat(31) + " " + ACUTE + "y".repeat(10), 32, [0, 33, 43]],
    ["other white space", "abcd\t".repeat(7) + "abc\u3000".repeat(3), 32, [0, 35, 47]],
  ])("%s", (_, text, length, bounds) => {
    expect(runBounds(text, length)).toEqual(bounds);
  });

  it("never ends a run between the halves of a surrogate pair, even inside a character too long to keep whole", () => {
    const text = "x" + SELECTOR.repeat(3000);
    const bounds = runBounds(text);
    expect(bounds.length).toBeGreaterThan(3);
    expect(bounds.every((b) => b === 0 || b % 2 === 1)).toBe(true);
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
    ["a word of 1,000 letters", "x".repeat(1000)],
    ["a label of 1,000 characters", label(1000)],
  ])("leaves %s whole", (_, text) => {
    expect(lineRuns(text)).toEqual([text]);
  });

  it("cuts a label one character longer after its blanks", () => {
    const text = label(1001);
    const runs = lineRuns(text);
    expect(runs.length).toBeGreaterThan(1);
    expect(runs.join("")).toBe(text);
    expect(runs.slice(0, -1).every((r) => r.endsWith(" ") && r.length <= 128)).toBe(true);
  });

  it("cuts a word of one character more into runs of whole characters", () => {
    const text = "\u{1f600}".repeat(501);
    const runs = lineRuns(text);
    expect(runs.length).toBeGreaterThan(1);
    expect(runs.join("")).toBe(text);
    expect(runs.every((r) => r.codePointAt(0)! > 0xffff)).toBe(true);
  });
});
