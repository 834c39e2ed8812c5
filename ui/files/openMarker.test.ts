import { describe, expect, it } from "vitest";
import { openMarkerFileName, openMarkerJson, openMarkerPath, sha1Hex } from "./openMarker";

describe("open-file markers", () => {
  it.each([
    ["", "da39a3ee5e6b4b0d3255bfef95601890afd80709"],
    ["abc", "a9993e364706816aba3e25717850c26c9cd0d89d"],
    ["é", "bf15be717ac1b080b4f1c456692825891ff5073d"],
  ])("sha1Hex(%j)", async (text, hex) => {
    expect(await sha1Hex(text)).toBe(hex);
  });

  it("names paths that differ only in letter case alike", async () => {
    expect(await openMarkerFileName("Sub/Plan.tqorvane")).toBe(await openMarkerFileName("sub/plan.TQORVANE"));
    expect(await openMarkerFileName("abc")).toBe("a9993e364706816aba3e25717850c26c9cd0d89d.json");
    expect(await openMarkerPath("/h/TQ Apps/", "ABC")).toBe("/h/TQ Apps/.tq-apps-open/a9993e364706816aba3e25717850c26c9cd0d89d.json");
  });

  it("writes compact JSON with its keys in order and whole milliseconds", () => {
    expect(openMarkerJson("Sub/Plan.tqorvane", "TQ Orvane", true, false, 1700000000123.7)).toBe(
      '{"v":1,"file":"Sub/Plan.tqorvane","app":"TQ Orvane","ts":1700000000123,"dirty":true,"hold":false}',
    );
  });
});
