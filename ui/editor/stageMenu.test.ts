import { afterEach, describe, expect, it, vi } from "vitest";
import { stageMenuItems } from "./stageMenu";
import type { Editor } from "./workingState";

afterEach(() => vi.unstubAllGlobals());

describe("the stage menu's shortcuts", () => {
  it.each([
    ["Linux", { platform: "Linux x86_64", userAgent: "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15" }, "Ctrl+D"],
    ["Windows", { platform: "Win32", userAgent: "Mozilla/5.0 (Windows NT 10.0; Win64; x64)" }, "Ctrl+D"],
    ["a Mac", { platform: "MacIntel", userAgent: "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7)" }, "\u2318D"],
    ["a Mac that names no platform", { platform: "", userAgent: "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7)" }, "\u2318D"],
  ])("are written the way %s writes them", (_system, nav, duplicate) => {
    vi.stubGlobal("navigator", nav);
    const shortcuts = stageMenuItems({} as Editor, ["s_1"]).flatMap((item) =>
      item.kind === "item" && item.shortcut ? [[item.label, item.shortcut]] : [],
    );
    expect(shortcuts).toEqual([["Duplicate", duplicate]]);
  });
});
