import { describe, expect, it } from "vitest";
import { windowTitle } from "./windowTitle";

describe("windowTitle", () => {
  it.each([
    ["Untitled.tqorvane", "Untitled.tqorvane \u2014 TQ Orvane"],
    ["  Plan.tqorvane \n", "Plan.tqorvane \u2014 TQ Orvane"],
    ["Org chart.tqorvane", "Org chart.tqorvane \u2014 TQ Orvane"],
    ["   ", "Untitled \u2014 TQ Orvane"],
    ["", "Untitled \u2014 TQ Orvane"],
    [null, "Untitled \u2014 TQ Orvane"],
    [undefined, "Untitled \u2014 TQ Orvane"],
  ])("%j gives %j", (name, title) => {
    expect(windowTitle(name)).toBe(title);
  });
});
