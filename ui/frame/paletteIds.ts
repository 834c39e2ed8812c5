// The appearance choices and the palette identifiers, with their checks, as
// the frame's dispatch uses them; defined with the rest of the appearance.
export { isAppearance, type Appearance } from "./appearance/appearance";
export { isPaletteId, PALETTE_IDS, type PaletteId } from "./appearance/palettes";
