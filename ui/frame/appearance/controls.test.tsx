import { renderToStaticMarkup } from "react-dom/server";
import { describe, expect, it } from "vitest";
import { AppearanceToggle } from "./AppearanceToggle";
import { PalettePicker } from "./PalettePicker";

const noop = () => {};

describe("title-bar controls", () => {
  it.each(["light", "dark", "system"] as const)("the toggle marks %s alone as pressed and active", (value) => {
    const html = renderToStaticMarkup(<AppearanceToggle value={value} onChange={noop} />);
    expect(html).toMatch(/^<div class="appearance-toggle" role="group" aria-label="Appearance">/);
    const buttons = [...html.matchAll(/class="([^"]+)" aria-pressed="(true|false)">([^<]+)</g)].map((m) => [m[3], m[2], m[1]]);
    expect(buttons).toEqual(
      ["Light", "Dark", "System"].map((label) => {
        const on = label.toLowerCase() === value;
        return [label, String(on), on ? "appearance-btn is-active" : "appearance-btn"];
      }),
    );
  });

  it.each([
    ["matrix", "Matrix", ["#050805", "#39ff14", "#0b140b", "#b6ffb6"]],
    ["neon", "Velmora", ["#0b1f3a", "#d9822b", "#ffb02e", "#1aa39a"]],
  ])("the picker for %s shows %s with its swatches, closed", (value, label, swatches) => {
    const html = renderToStaticMarkup(<PalettePicker value={value} onChange={noop} />);
    expect(html).toContain(`title="Color theme" aria-label="Theme: ${label}" aria-haspopup="listbox" aria-expanded="false"`);
    expect(html).toContain(`<span class="palette-picker-label">${label}</span>`);
    expect([...html.matchAll(/background:(#[0-9a-f]+)/g)].map((m) => m[1])).toEqual(swatches);
    expect(html).toContain('<span class="palette-swatch" aria-hidden="true">');
    expect(html).not.toContain("palette-option");
  });
});
