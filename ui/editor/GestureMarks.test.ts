import { describe, expect, it } from "vitest";
import { boxPath } from "./GestureMarks";

describe("boxPath", () => {
  it.each([
    [[10, 20, 30, 40], "M 10 20 h 30 v 40 h -30 Z"],
    [[0, 0, 0, 40], ""],
    [[0, 0, 5, 0], ""],
    [[0, 0, -5, 5], ""],
  ] as const)("%j draws like a rect", ([x, y, w, h], want) => {
    expect(boxPath(x, y, w, h)).toBe(want);
  });
});
