// The interface font's families that this machine draws with a face of their own.
import { invoke } from "./bridge";

/** The families of a font stack that draw with a face of their own on this machine, the last one kept. */
export function distinctFontFamilies(families: string[]): Promise<string[]> {
  return invoke<string[]>("distinct_font_families", { families });
}
