import { describe, expect, it } from "vitest";
import { describeError } from "./describeError";

const FALLBACK = "The update could not be installed.";

describe("describeError", () => {
  const cyclic: Record<string, unknown> = {};
  cyclic.self = cyclic;
  const withText = { toString: () => "custom text" };

  it.each<[string, unknown, string]>([
    ["an error with a message", new Error("signature mismatch"), "signature mismatch"],
    ["a text, shown untrimmed", "  network down ", "  network down "],
    ["an object with an error field", { error: "offline" }, "offline"],
    ["message before error", { error: "second", message: "first" }, "first"],
    ["msg when message and error are blank", { message: " ", error: "", msg: "third" }, "third"],
    ["reason last", { reason: "fourth", code: 7 }, "fourth"],
    ["fields that are not texts are passed over", { message: 42, reason: "why" }, "why"],
    ["an object with no usable field: its JSON", { code: 7 }, '{"code":7}'],
    ["an array: its JSON", [1, 2], "[1,2]"],
    ["an error with an empty message: its text form", new Error(""), "Error"],
    ["an empty object", {}, FALLBACK],
    ["a cyclic object without text form", cyclic, FALLBACK],
    ["an object whose JSON is {} but has a text form", withText, "custom text"],
    ["a blank text", " \n\t", FALLBACK],
    ["an empty text", "", FALLBACK],
    ["null", null, FALLBACK],
    ["undefined", undefined, FALLBACK],
    ["a number", 42, FALLBACK],
  ])("%s", (_name, error, text) => {
    expect(describeError(error)).toBe(text);
  });
});
