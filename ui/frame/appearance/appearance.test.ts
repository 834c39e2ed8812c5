import { afterEach, describe, expect, it, vi } from "vitest";
import { MemoryStorage } from "../../host/settings.memoryStorage";
import {
  applyAppearance,
  bootAppearance,
  darkSchemeQuery,
  isAppearance,
  readAppearance,
  resolveAppearance,
  systemPrefersDark,
  watchSystemScheme,
  writeAppearance,
} from "./appearance";
import { bootPage } from "./bootPage";
import { applyPalette, isPaletteId, paletteOf, PALETTE_IDS, PALETTES, readPalette, writePalette } from "./palettes";
import { detectPlatform } from "./platform";

const KEY = "tqorvane.appearance";
const PKEY = "tqorvane.palette";

/** A stand-in for the page's root element: its attributes and its inline colour scheme. */
class FakeRoot {
  attrs = new Map<string, string>();
  style = { colorScheme: "" };
  setAttribute(k: string, v: string) {
    this.attrs.set(k, String(v));
  }
  getAttribute(k: string) {
    return this.attrs.get(k) ?? null;
  }
  hasAttribute(k: string) {
    return this.attrs.has(k);
  }
}

/** A stand-in for the system's dark colour-scheme query whose answer the test flips. */
class FakeSchemeQuery {
  matches: boolean;
  media = "(prefers-color-scheme: dark)";
  listeners = new Set<() => void>();
  constructor(dark: boolean) {
    this.matches = dark;
  }
  addEventListener(_type: string, fn: () => void) {
    this.listeners.add(fn);
  }
  removeEventListener(_type: string, fn: () => void) {
    this.listeners.delete(fn);
  }
  flip(dark: boolean) {
    this.matches = dark;
    for (const fn of [...this.listeners]) fn();
  }
}

function withPage({ dark = false, stored = {} as Record<string, string>, host = false, nav = { platform: "Linux x86_64", userAgent: "X11; Linux" } } = {}) {
  const root = new FakeRoot();
  const query = new FakeSchemeQuery(dark);
  const storage = new MemoryStorage();
  for (const [k, v] of Object.entries(stored)) storage.setItem(k, v);
  vi.stubGlobal("document", { documentElement: root });
  vi.stubGlobal("matchMedia", (q: string) => (q === "(prefers-color-scheme: dark)" ? query : null));
  vi.stubGlobal("localStorage", storage);
  vi.stubGlobal("navigator", nav);
  vi.stubGlobal("window", host ? { __TQ_HOST__: { invoke: () => Promise.resolve(null) } } : {});
  return { root, query, storage };
}

afterEach(() => vi.unstubAllGlobals());

describe("validation", () => {
  it.each([
    ["light", true],
    ["dark", true],
    ["system", true],
    ["Dark", false],
    ["", false],
    [null, false],
    [undefined, false],
    [1, false],
  ])("isAppearance(%j) is %s", (v, ok) => expect(isAppearance(v)).toBe(ok));

  it("knows exactly the seven palettes, in order", () => {
    expect(PALETTE_IDS).toEqual(["velmora", "warm", "windows", "mac", "pineapple", "matrix", "miami"]);
    expect(PALETTES.map((p) => p.label)).toEqual(["Velmora", "Warm", "Windows", "Mac", "Pineapple", "Matrix", "Miami"]);
    for (const id of PALETTE_IDS) expect(isPaletteId(id)).toBe(true);
    for (const v of ["Matrix", "velmora ", "", "toString", "constructor", null, 7]) expect(isPaletteId(v)).toBe(false);
    expect(paletteOf("matrix").swatches).toEqual(["#050805", "#39ff14", "#0b140b", "#b6ffb6"]);
    expect(paletteOf("no-such").id).toBe("velmora");
  });
});

describe("stored choices", () => {
  it.each([
    ["nothing stored", undefined, "system", "velmora"],
    ["valid values", ["dark", "matrix"], "dark", "matrix"],
    ["capitals", ["Dark", "Matrix"], "system", "velmora"],
    ["other texts", ["night", "neon"], "system", "velmora"],
  ])("%s read as the appearance and palette", (_n, stored, appearance, palette) => {
    const { storage } = withPage({ stored: stored ? { [KEY]: stored[0], [PKEY]: stored[1] } : {} });
    expect(readAppearance(KEY)).toBe(appearance);
    expect(readPalette(PKEY)).toBe(palette);
    // An invalid value is left as it was, not rewritten.
    expect(storage.getItem(KEY)).toBe(stored ? stored[0] : null);
  });

  it("falls back to the defaults and ignores writes when storage throws or is missing", () => {
    vi.stubGlobal("localStorage", new MemoryStorage(true));
    expect(readAppearance(KEY)).toBe("system");
    expect(readPalette(PKEY)).toBe("velmora");
    expect(() => writeAppearance(KEY, "dark")).not.toThrow();
    expect(() => writePalette(PKEY, "warm")).not.toThrow();
    vi.stubGlobal("localStorage", undefined);
    expect(readAppearance(KEY)).toBe("system");
    expect(readPalette(PKEY)).toBe("velmora");
  });

  it("stores the plain texts", () => {
    const { storage } = withPage();
    writeAppearance(KEY, "light");
    writePalette(PKEY, "miami");
    expect([storage.getItem(KEY), storage.getItem(PKEY)]).toEqual(["light", "miami"]);
  });
});

describe("resolving and applying", () => {
  it.each([
    ["light", false, "light"],
    ["light", true, "light"],
    ["dark", false, "dark"],
    ["system", false, "light"],
    ["system", true, "dark"],
  ] as const)("%s with the system dark=%s resolves to %s", (appearance, dark, theme) => {
    expect(resolveAppearance(appearance, () => dark)).toBe(theme);
  });

  it("reads the system's preference from its colour-scheme query", () => {
    const { query } = withPage({ dark: true });
    expect(darkSchemeQuery()).toBe(query);
    expect(systemPrefersDark()).toBe(true);
    query.flip(false);
    expect(systemPrefersDark()).toBe(false);
  });

  it("resolves system to light without a query, or when asking throws", () => {
    withPage();
    vi.stubGlobal("matchMedia", undefined);
    expect(darkSchemeQuery()).toBeNull();
    expect(resolveAppearance("system")).toBe("light");
    vi.stubGlobal("matchMedia", () => {
      throw new Error("no media queries here");
    });
    expect(darkSchemeQuery()).toBeNull();
    expect(resolveAppearance("system")).toBe("light");
  });

  it("sets the theme, choice and colour scheme, and a palette only where none is set", () => {
    const { root } = withPage({ dark: true });
    expect(applyAppearance("system")).toBe("dark");
    expect(Object.fromEntries(root.attrs)).toEqual({ "data-appearance": "system", "data-theme": "dark", "data-palette": "velmora" });
    expect(root.style.colorScheme).toBe("dark");
    applyPalette("warm");
    expect(applyAppearance("light")).toBe("light");
    expect(Object.fromEntries(root.attrs)).toEqual({ "data-appearance": "light", "data-theme": "light", "data-palette": "warm" });
    expect(root.style.colorScheme).toBe("light");
  });

  it("works without a page at all", () => {
    vi.stubGlobal("document", undefined);
    expect(applyAppearance("dark")).toBe("dark");
    expect(applyPalette("mac")).toBe("mac");
  });
});

describe("following the system", () => {
  it("calls back on each change until stopped", () => {
    const { query } = withPage();
    const seen: boolean[] = [];
    const stop = watchSystemScheme(() => seen.push(systemPrefersDark()));
    query.flip(true);
    query.flip(false);
    stop();
    query.flip(true);
    expect(seen).toEqual([true, false]);
    expect(query.listeners.size).toBe(0);
  });

  it("uses the older listener methods where the query has only those", () => {
    const listeners = new Set<() => void>();
    const old = { matches: false, addListener: (f: () => void) => listeners.add(f), removeListener: (f: () => void) => listeners.delete(f) };
    vi.stubGlobal("matchMedia", () => old);
    let calls = 0;
    const stop = watchSystemScheme(() => calls++);
    for (const f of listeners) f();
    stop();
    expect([calls, listeners.size]).toEqual([1, 0]);
  });

  it("does nothing without a query", () => {
    vi.stubGlobal("matchMedia", undefined);
    const stop = watchSystemScheme(() => {
      throw new Error("never called");
    });
    expect(() => stop()).not.toThrow();
  });
});

describe("platform", () => {
  it.each([
    ["a plain page on Linux", false, { platform: "Linux x86_64", userAgent: "Mozilla/5.0 (X11; Linux x86_64)" }, "web"],
    ["a plain page on a Mac", false, { platform: "MacIntel", userAgent: "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7)" }, "web"],
    ["the host on Linux", true, { platform: "Linux x86_64", userAgent: "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15" }, "windows"],
    ["the host on a Mac", true, { platform: "MacIntel", userAgent: "Mozilla/5.0 (Macintosh)" }, "macos"],
    ["the host on an iPad", true, { platform: "iPad", userAgent: "" }, "macos"],
    ["the host with a Mac user agent", true, { platform: "", userAgent: "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7)" }, "macos"],
    ["the host on Windows", true, { platform: "Win32", userAgent: "Mozilla/5.0 (Windows NT 10.0)" }, "windows"],
  ])("%s is %s", (_n, host, nav, platform) => {
    withPage({ host, nav });
    expect(detectPlatform()).toBe(platform);
  });

  it("is web in the host without a navigator", () => {
    withPage({ host: true });
    vi.stubGlobal("navigator", undefined);
    expect(detectPlatform()).toBe("web");
  });
});

describe("boot", () => {
  it("applies the platform and the validated appearance, and gives the appearance", () => {
    const { root } = withPage({ dark: true, host: true, stored: { [KEY]: "light" } });
    expect(bootAppearance(KEY)).toBe("light");
    expect(Object.fromEntries(root.attrs)).toMatchObject({ "data-platform": "windows", "data-appearance": "light", "data-theme": "light" });
  });

  it("replaces an unchecked stored text left by the start-up script with system", () => {
    const { root } = withPage({ dark: true, stored: { [KEY]: "DARK", [PKEY]: "neon" } });
    root.setAttribute("data-appearance", "DARK");
    bootPage();
    expect(Object.fromEntries(root.attrs)).toEqual({
      "data-app": "tqorvane",
      "data-platform": "web",
      "data-appearance": "system",
      "data-theme": "dark",
      "data-palette": "velmora",
    });
  });

  it("applies a stored palette", () => {
    const { root } = withPage({ stored: { [KEY]: "dark", [PKEY]: "matrix" } });
    bootPage();
    expect([root.getAttribute("data-theme"), root.getAttribute("data-palette")]).toEqual(["dark", "matrix"]);
  });
});
