// Light, dark or following the system: the stored choice, its resolution to a
// theme and its application to the root element.
import { readTextSetting, writeTextSetting } from "../../host/settings";
import { applyPlatform } from "./platform";
import { DEFAULT_PALETTE } from "./palettes";
import { rootElement } from "./rootElement";

export type Appearance = "system" | "light" | "dark";
export type Theme = "light" | "dark";

export const APPEARANCES: readonly Appearance[] = ["light", "dark", "system"];
export const DEFAULT_APPEARANCE: Appearance = "system";
export const DARK_SCHEME_QUERY = "(prefers-color-scheme: dark)";

export function isAppearance(value: unknown): value is Appearance {
  return value === "light" || value === "dark" || value === "system";
}

/** The system's dark colour-scheme query, or null when the web view offers none or asking fails. */
export function darkSchemeQuery(): MediaQueryList | null {
  try {
    const match = (globalThis as { matchMedia?: (q: string) => MediaQueryList }).matchMedia;
    if (typeof match !== "function") return null;
    return match.call(globalThis, DARK_SCHEME_QUERY) ?? null;
  } catch {
    return null;
  }
}

export function systemPrefersDark(): boolean {
  return darkSchemeQuery()?.matches === true;
}

export function resolveAppearance(appearance: Appearance, prefersDark: () => boolean = systemPrefersDark): Theme {
  if (appearance === "system") return prefersDark() ? "dark" : "light";
  return appearance;
}

/** The stored appearance; "system" when nothing valid can be read. An invalid value is not rewritten. */
export function readAppearance(key: string): Appearance {
  const v = readTextSetting(key);
  return isAppearance(v) ? v : DEFAULT_APPEARANCE;
}

export function writeAppearance(key: string, value: Appearance): void {
  writeTextSetting(key, value);
}

/** Applies the choice to the root element and gives the resolved theme. */
export function applyAppearance(appearance: Appearance, prefersDark: () => boolean = systemPrefersDark): Theme {
  const theme = resolveAppearance(appearance, prefersDark);
  const root = rootElement();
  if (root) {
    root.setAttribute("data-appearance", appearance);
    root.setAttribute("data-theme", theme);
    root.style.colorScheme = theme;
    if (!root.hasAttribute("data-palette")) root.setAttribute("data-palette", DEFAULT_PALETTE);
  }
  return theme;
}

/** Calls back on every change of the system's colour scheme; gives the action that stops it. */
export function watchSystemScheme(callback: () => void): () => void {
  const query = darkSchemeQuery();
  if (!query) return () => {};
  const onChange = () => callback();
  try {
    if (typeof query.addEventListener === "function") {
      query.addEventListener("change", onChange);
      return () => query.removeEventListener("change", onChange);
    }
    // Older web views only offer the listener methods of the first version.
    query.addListener(onChange);
    return () => query.removeListener(onChange);
  } catch {
    return () => {};
  }
}

/** The platform, then the stored appearance, applied; gives the appearance. */
export function bootAppearance(key: string): Appearance {
  applyPlatform();
  const appearance = readAppearance(key);
  applyAppearance(appearance);
  return appearance;
}
