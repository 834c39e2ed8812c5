import { describe, expect, it } from "vitest";
import { applySyncedPrefs } from "./syncedSettings";

describe("applySyncedPrefs", () => {
  it.each([
    ["both valid", { "tqorvane.appearance": "dark", "tqorvane.palette": "miami" }, ["dark"], ["miami"]],
    ["an unknown appearance", { "tqorvane.appearance": "sepia", "tqorvane.palette": "warm" }, [], ["warm"]],
    ["an unknown palette", { "tqorvane.appearance": "light", "tqorvane.palette": "Miami" }, ["light"], []],
    ["values that are not texts", { "tqorvane.appearance": 1, "tqorvane.palette": null }, [], []],
    ["other keys only", { "tqorvane.zoom": "2" }, [], []],
  ])("%s", (_name, prefs, appearances, palettes) => {
    const seen = { appearance: [] as string[], palette: [] as string[] };
    applySyncedPrefs(
      prefs,
      (a) => seen.appearance.push(a),
      (p) => seen.palette.push(p),
    );
    expect(seen).toEqual({ appearance: appearances, palette: palettes });
  });
});
