import { describe, expect, it } from "vitest";
import { isTextInputTarget } from "./isTextInputTarget";

describe("isTextInputTarget", () => {
  it.each([
    [{ target: { tagName: "TEXTAREA" } }, true],
    [{ target: { tagName: "input" } }, true],
    [{ target: { tagName: "DIV", isContentEditable: true } }, true],
    [{ target: { tagName: "DIV" } }, false],
    [{ target: { tagName: "BUTTON" } }, false],
    [{ target: null }, false],
  ])("%j gives %s", (e, want) => {
    expect(isTextInputTarget(e as unknown as { target: EventTarget | null })).toBe(want);
  });
});
