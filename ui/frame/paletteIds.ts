// The appearance choices and the palette identifiers, with their checks.

export type Appearance = "system" | "light" | "dark";

export const PALETTE_IDS = ["velmora", "warm", "windows", "mac", "pineapple", "matrix", "miami"] as const;
export type PaletteId = (typeof PALETTE_IDS)[number];

export function isAppearance(value: unknown): value is Appearance {
  return value === "system" || value === "light" || value === "dark";
}

export function isPaletteId(value: unknown): value is PaletteId {
  return typeof value === "string" && (PALETTE_IDS as readonly string[]).includes(value);
}
