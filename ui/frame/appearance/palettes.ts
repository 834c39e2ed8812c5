// The seven colour palettes: their identifiers, labels and preview swatches,
// the stored choice and its application to the root element.
import { readTextSetting, writeTextSetting } from "../../host/settings";
import { rootElement } from "./rootElement";

export type PaletteId = "velmora" | "warm" | "windows" | "mac" | "pineapple" | "matrix" | "miami";

export interface Palette {
  id: PaletteId;
  label: string;
  /** Preview colours: top left, top right, bottom left, bottom right. */
  swatches: readonly [string, string, string, string];
}

export const PALETTES: readonly Palette[] = [
  { id: "velmora", label: "Velmora", swatches: ["#0b1f3a", "#d9822b", "#ffb02e", "#1aa39a"] },
  { id: "warm", label: "Warm", swatches: ["#1a1613", "#e08a3a", "#efeae3", "#9a4c0e"] },
  { id: "windows", label: "Windows", swatches: ["#202020", "#0078d4", "#f3f3f3", "#60cdff"] },
  { id: "mac", label: "Mac", swatches: ["#1d1d1f", "#0071e3", "#f5f5f7", "#0a84ff"] },
  { id: "pineapple", label: "Pineapple", swatches: ["#142014", "#e0b000", "#3a7d50", "#f3f6ea"] },
  { id: "matrix", label: "Matrix", swatches: ["#050805", "#39ff14", "#0b140b", "#b6ffb6"] },
  { id: "miami", label: "Miami", swatches: ["#120818", "#ff3d9a", "#2ee9d0", "#0b64d4"] },
];

export const PALETTE_IDS: readonly PaletteId[] = PALETTES.map((p) => p.id);
export const DEFAULT_PALETTE: PaletteId = "velmora";

export function isPaletteId(value: unknown): value is PaletteId {
  return typeof value === "string" && (PALETTE_IDS as readonly string[]).includes(value);
}

/** The palette of an identifier; the first palette for anything else. */
export function paletteOf(id: unknown): Palette {
  return PALETTES.find((p) => p.id === id) ?? PALETTES[0];
}

/** The stored palette; "velmora" when nothing valid can be read. An invalid value is not rewritten. */
export function readPalette(key: string): PaletteId {
  const v = readTextSetting(key);
  return isPaletteId(v) ? v : DEFAULT_PALETTE;
}

export function writePalette(key: string, id: PaletteId): void {
  writeTextSetting(key, id);
}

export function applyPalette(id: PaletteId): PaletteId {
  rootElement()?.setAttribute("data-palette", id);
  return id;
}
