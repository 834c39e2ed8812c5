import { describe, expect, it } from "vitest";
import { typeKey } from "./lateKeys";

const key = (k: string, mods: Partial<{ ctrlKey: boolean; metaKey: boolean; altKey: boolean }> = {}) => ({
  key: k,
  ctrlKey: false,
  metaKey: false,
  altKey: false,
  ...mods,
});

describe("typeKey", () => {
  it.each([
    ["a letter at the caret", "ab|cd", "x", "abx|cd"],
    ["a letter over the selection", "a[bc]d", "x", "ax|d"],
    ["Enter", "ab|", "Enter", "ab\n|"],
    ["Backspace", "ab|c", "Backspace", "a|c"],
    ["Backspace at the start", "|ab", "Backspace", "|ab"],
    ["Backspace over the selection", "[ab]c", "Backspace", "|c"],
    ["Backspace after a character of two code units", "a😀|", "Backspace", "a|"],
    ["Delete", "a|bc", "Delete", "a|c"],
    ["Delete before a character of two code units", "|😀b", "Delete", "|b"],
    ["a character of two code units", "a|", "😀", "a😀|"],
  ])("%s", (_name, before, k, after) => {
    const start = before.includes("[") ? before.indexOf("[") : before.indexOf("|");
    const value = before.replace(/[[\]|]/g, "");
    const end = before.includes("]") ? before.indexOf("]") - 1 : start;
    const out = typeKey({ value, start, end }, key(k))!;
    expect(out.value.slice(0, out.start) + "|" + out.value.slice(out.end)).toBe(after);
  });

  it.each([["ArrowLeft"], ["Tab"], ["Shift"]])("%s types nothing", (k) => {
    expect(typeKey({ value: "ab", start: 2, end: 2 }, key(k))).toBeNull();
  });

  it("a key with Ctrl, Cmd or Alt types nothing", () => {
    for (const mods of [{ ctrlKey: true }, { metaKey: true }, { altKey: true }]) expect(typeKey({ value: "", start: 0, end: 0 }, key("z", mods))).toBeNull();
  });
});
