export {
  APPEARANCES,
  applyAppearance,
  bootAppearance,
  DARK_SCHEME_QUERY,
  darkSchemeQuery,
  DEFAULT_APPEARANCE,
  isAppearance,
  readAppearance,
  resolveAppearance,
  systemPrefersDark,
  watchSystemScheme,
  writeAppearance,
  type Appearance,
  type Theme,
} from "./appearance";
export { applyPalette, DEFAULT_PALETTE, isPaletteId, PALETTE_IDS, PALETTES, paletteOf, readPalette, writePalette, type Palette, type PaletteId } from "./palettes";
export { applyPlatform, detectPlatform, type Platform } from "./platform";
export { useAppearance, type AppearanceState } from "./useAppearance";
export { usePalette, type PaletteState } from "./usePalette";
export { AppearanceToggle, type AppearanceToggleProps } from "./AppearanceToggle";
export { PalettePicker, type PalettePickerProps } from "./PalettePicker";
export { SwatchStrip, type SwatchStripProps } from "./SwatchStrip";
export { bootPage, APP_MARKER } from "./bootPage";
