// Appearance and palettes in the plain page: the root element's attributes,
// the stored choices, following the system's colour scheme, and the computed
// colours of the chrome against the colour sets of several palettes in light
// and dark. Screenshots of the window in each checked set are saved under
// build/screenshots for a person to look at.
import assert from "node:assert/strict";
import { mkdirSync } from "node:fs";
import { dirname, join, resolve } from "node:path";
import { test } from "node:test";
import { fileURLToPath } from "node:url";
import { openEditor, TIPS_SEEN } from "./harness.mjs";

const shots = join(resolve(dirname(fileURLToPath(import.meta.url)), "../.."), "build/screenshots");

// Each set: bg-chrome, bg-raised, bg-sunken, bg-canvas, bg-control, bg-control-active, border, text, text-muted, text-on-accent, accent, accent-fill.
const SETS = {
  "velmora light": ["#f4f6f8", "#ffffff", "#e8eef4", "#e4eaf1", "#ffffff", "#fde8c4", "#c5ced8", "#1c2430", "#556477", "#0b1f3a", "#9a4a0c", "#d9822b"],
  "velmora dark": ["#0b1524", "#132033", "#08101c", "#08101c", "#1a2c44", "#1a365c", "#2c4563", "#e8eef6", "#a0b0c4", "#0b1f3a", "#e8a44a", "#d9822b"],
  "matrix light": ["#eef3ee", "#ffffff", "#dce8dc", "#e4ece4", "#ffffff", "#c8e8c8", "#b5cbb5", "#0c1f0c", "#2c562c", "#041004", "#0d5c0d", "#22a022"],
  "matrix dark": ["#050805", "#0b140b", "#000000", "#020302", "#0b140b", "#0d2a0d", "#1c3a1c", "#b6ffb6", "#6ec86e", "#031003", "#39ff14", "#1aa31a"],
  "warm light": ["#efeae3", "#f7f3ee", "#e5dfd6", "#ededed", "#ffffff", "#f3e6d6", "#c9c0b3", "#1c1916", "#4f4943", "#1c1916", "#9a4c0e", "#e08a3a"],
  "warm dark": ["#1a1613", "#241e1a", "#12100e", "#14110f", "#2a241e", "#3a2a1d", "#4a423a", "#f3ebe0", "#c9b9a6", "#1c1916", "#f0a35a", "#e08a3a"],
  "windows dark": ["#202020", "#2d2d2d", "#161616", "#1c1c1c", "#2d2d2d", "#0d3a5c", "#3f3f3f", "#f3f3f3", "#c8c8c8", "#ffffff", "#60cdff", "#0078d4"],
};
const NAMES = ["chrome", "raised", "sunken", "canvas", "control", "controlActive", "border", "text", "muted", "onAccent", "accent", "accentFill"];

const rgb = (hex) => {
  const n = parseInt(hex.slice(1), 16);
  return `rgb(${(n >> 16) & 255}, ${(n >> 8) & 255}, ${n & 255})`;
};

// Where each colour shows in the chrome: [selector, computed property, colour name].
const PROBES = [
  ["body", "backgroundColor", "chrome"],
  [".orvane-app", "backgroundColor", "chrome"],
  [".titlebar", "backgroundColor", "raised"],
  [".titlebar", "borderBottomColor", "border"],
  [".orvane-toolbar", "backgroundColor", "raised"],
  [".stencil-palette", "backgroundColor", "raised"],
  [".orvane-sidebar", "borderLeftColor", "border"],
  [".statusbar", "backgroundColor", "raised"],
  [".statusbar", "color", "muted"],
  [".orvane-workspace", "backgroundColor", "canvas"],
  [".appearance-toggle", "backgroundColor", "sunken"],
  [".appearance-btn.is-active", "backgroundColor", "accentFill"],
  [".appearance-btn.is-active", "color", "onAccent"],
  [".appearance-btn:not(.is-active)", "color", "text"],
  [".palette-picker-btn", "backgroundColor", "control"],
  [".file-actions .primary-btn", "backgroundColor", "accentFill"],
  [".file-actions .text-btn", "backgroundColor", "control"],
  [".file-actions .text-btn", "color", "text"],
  [".orvane-toolbar .tool-btn.is-active", "backgroundColor", "controlActive"],
  [".orvane-toolbar .tool-btn.is-active", "color", "accent"],
  [".stencil-palette h2", "color", "muted"],
  [".stencil-btn", "color", "text"],
  [".page-tab.is-active", "backgroundColor", "controlActive"],
  [".page-tab.is-active", "color", "accent"],
  [".wordmark-in", "color", "accent"],
];

async function computedColours(page) {
  return page.evaluate((probes) => probes.map(([sel, prop]) => {
    const el = document.querySelector(sel);
    return el ? getComputedStyle(el)[prop] : `missing ${sel}`;
  }), PROBES);
}

async function assertChrome(page, setName) {
  const colours = Object.fromEntries(NAMES.map((n, i) => [n, SETS[setName][i]]));
  const got = await computedColours(page);
  const expected = PROBES.map(([, , name]) => rgb(colours[name]));
  const rows = PROBES.map(([sel, prop], i) => `${sel} ${prop}: ${got[i]}${got[i] === expected[i] ? "" : ` (expected ${expected[i]})`}`);
  assert.deepEqual(got, expected, `${setName}:\n${rows.join("\n")}`);
  mkdirSync(shots, { recursive: true });
  await page.screenshot({ path: join(shots, `${setName.replace(" ", "-")}.png`) });
}

const rootAttrs = (page) =>
  page.evaluate(() => {
    const r = document.documentElement;
    return {
      theme: r.dataset.theme,
      appearance: r.dataset.appearance,
      palette: r.dataset.palette,
      platform: r.dataset.platform,
      app: r.dataset.app,
      scheme: r.style.colorScheme,
    };
  });
/** Sets the system's colour scheme and waits until the page's theme is the expected one. */
async function systemScheme(page, scheme, theme) {
  await page.emulateMedia({ colorScheme: scheme });
  await page.waitForFunction((t) => document.documentElement.dataset.theme === t, theme);
}
const stored = (page) => page.evaluate(() => [localStorage.getItem("tqorvane.appearance"), localStorage.getItem("tqorvane.palette")]);

test("the toggle and the picker switch the chrome's colours, store the choices and survive a reload", async () => {
  const { page, close } = await openEditor();
  try {
    await systemScheme(page, "light", "light");
    assert.deepEqual(await rootAttrs(page), { theme: "light", appearance: "system", palette: "velmora", platform: "web", app: "tqorvane", scheme: "light" });
    const toggle = page.getByRole("group", { name: "Appearance" });
    assert.deepEqual(await toggle.getByRole("button").allInnerTexts(), ["Light", "Dark", "System"]);
    assert.equal(await toggle.getByRole("button", { pressed: true }).innerText(), "System");
    await assertChrome(page, "velmora light");

    await toggle.getByRole("button", { name: "Dark" }).click();
    assert.deepEqual(await rootAttrs(page), { theme: "dark", appearance: "dark", palette: "velmora", platform: "web", app: "tqorvane", scheme: "dark" });
    assert.deepEqual(await stored(page), ["dark", null]);
    await assertChrome(page, "velmora dark");

    const picker = page.getByRole("button", { name: "Theme: Velmora" });
    assert.equal(await picker.getAttribute("title"), "Color theme");
    await picker.click();
    const list = page.getByRole("listbox", { name: "Color theme" });
    assert.deepEqual(await list.getByRole("option").allInnerTexts(), ["Velmora", "Warm", "Windows", "Mac", "Pineapple", "Matrix", "Miami"]);
    assert.equal(await list.getByRole("option", { selected: true }).innerText(), "Velmora");
    // The list lines up with the button's right end.
    const [pb, lb] = [await picker.boundingBox(), await list.boundingBox()];
    assert.ok(Math.abs(pb.x + pb.width - (lb.x + lb.width)) < 1, "the list is aligned with the button's right end");
    await list.getByRole("option", { name: "Matrix" }).click();
    assert.equal(await list.count(), 0);
    assert.equal((await rootAttrs(page)).palette, "matrix");
    assert.deepEqual(await stored(page), ["dark", "matrix"]);
    await page.getByRole("button", { name: "Theme: Matrix" }).waitFor();
    await assertChrome(page, "matrix dark");

    await toggle.getByRole("button", { name: "Light" }).click();
    await assertChrome(page, "matrix light");

    // Escape and a press outside close the list without a change.
    await page.getByRole("button", { name: "Theme: Matrix" }).click();
    await page.keyboard.press("Escape");
    assert.equal(await list.count(), 0);
    await page.getByRole("button", { name: "Theme: Matrix" }).click();
    await page.mouse.click(600, 400);
    assert.equal(await list.count(), 0);
    assert.equal((await rootAttrs(page)).palette, "matrix");

    await page.reload();
    await page.waitForSelector(".orvane-canvas");
    assert.deepEqual(await rootAttrs(page), { theme: "light", appearance: "light", palette: "matrix", platform: "web", app: "tqorvane", scheme: "light" });
    assert.equal(await page.getByRole("group", { name: "Appearance" }).getByRole("button", { pressed: true }).innerText(), "Light");
  } finally {
    await close();
  }
});

test("System follows the system's colour scheme without a reload", async () => {
  const { page, close } = await openEditor({ storage: { ...TIPS_SEEN, "tqorvane.palette": "warm" } });
  try {
    await systemScheme(page, "dark", "dark");
    await assertChrome(page, "warm dark");
    await systemScheme(page, "light", "light");
    assert.deepEqual(await rootAttrs(page), { theme: "light", appearance: "system", palette: "warm", platform: "web", app: "tqorvane", scheme: "light" });
    await assertChrome(page, "warm light");

    // A fixed choice no longer follows.
    await page.getByRole("group", { name: "Appearance" }).getByRole("button", { name: "Light" }).click();
    await systemScheme(page, "dark", "light");
    await page.getByRole("group", { name: "Appearance" }).getByRole("button", { name: "System" }).click();
    assert.equal((await rootAttrs(page)).theme, "dark");
    assert.deepEqual(await stored(page), ["system", "warm"]);
  } finally {
    await close();
  }
});

test("stored values: dark with a light system, unknown texts fall back to system and Velmora and stay stored", async () => {
  let { page, close } = await openEditor({ storage: { ...TIPS_SEEN, "tqorvane.appearance": "dark", "tqorvane.palette": "windows" } });
  try {
    await page.emulateMedia({ colorScheme: "light" });
    assert.deepEqual(await rootAttrs(page), { theme: "dark", appearance: "dark", palette: "windows", platform: "web", app: "tqorvane", scheme: "dark" });
    await assertChrome(page, "windows dark");
  } finally {
    await close();
  }
  ({ page, close } = await openEditor({ storage: { ...TIPS_SEEN, "tqorvane.appearance": "Dark", "tqorvane.palette": "neon" } }));
  try {
    await systemScheme(page, "light", "light");
    assert.deepEqual(await rootAttrs(page), { theme: "light", appearance: "system", palette: "velmora", platform: "web", app: "tqorvane", scheme: "light" });
    assert.equal(await page.locator(".palette-picker-label").innerText(), "Velmora");
    assert.deepEqual(await stored(page), ["Dark", "neon"]);
    await assertChrome(page, "velmora light");
  } finally {
    await close();
  }
});

test("the dialog backdrop takes the theme's scrim", async () => {
  const { page, close } = await openEditor({ storage: { ...TIPS_SEEN, "tqorvane.appearance": "dark" } });
  try {
    await page.getByRole("button", { name: "Templates", exact: true }).click();
    const scrim = await page.locator(".about-backdrop").evaluate((e) => getComputedStyle(e).backgroundColor);
    assert.equal(scrim, "rgba(6, 8, 12, 0.55)");
    const box = await page.locator(".templates-dialog").evaluate((e) => [getComputedStyle(e).backgroundColor, e.getBoundingClientRect().width]);
    assert.deepEqual(box, [rgb(SETS["velmora dark"][1]), 420]);
  } finally {
    await close();
  }
});

test("platform rules: only a Mac host pads the title bar for the window buttons and centres the document title", async () => {
  const { page, close } = await openEditor({ viewport: { width: 1400, height: 800 } });
  try {
    const look = () =>
      page.evaluate(() => {
        const bar = document.querySelector(".titlebar").getBoundingClientRect();
        const title = document.querySelector(".doc-title");
        const t = title.getBoundingClientRect();
        return {
          padding: getComputedStyle(document.querySelector(".titlebar")).paddingLeft,
          rule: getComputedStyle(document.querySelector(".titlebar-rule")).display,
          centreOffset: Math.round(t.left + t.width / 2 - (bar.left + bar.width / 2)),
          pointer: getComputedStyle(title).pointerEvents,
          page: getComputedStyle(document.body).backgroundColor,
          app: getComputedStyle(document.querySelector(".orvane-app")).backgroundColor,
        };
      });
    const web = await look();
    assert.deepEqual([web.padding, web.rule, web.pointer, web.page], ["12px", "block", "auto", "rgb(244, 246, 248)"]);
    assert.notEqual(web.centreOffset, 0);

    await page.evaluate(() => document.documentElement.setAttribute("data-platform", "macos"));
    const mac = await look();
    assert.deepEqual([mac.padding, mac.rule, mac.centreOffset, mac.pointer, mac.page, mac.app], ["78px", "none", 0, "none", "rgba(0, 0, 0, 0)", "rgb(244, 246, 248)"]);
  } finally {
    await close();
  }
});
