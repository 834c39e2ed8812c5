// The bundle's first act, before the editor is mounted: the root element gets
// the application marker, the platform, and the validated stored appearance
// and palette (the page's inline script has already applied the unchecked
// appearance, so that the first paint has the right colours).
import { SETTINGS_KEYS } from "../../host/settings";
import { bootAppearance } from "./appearance";
import { applyPalette, readPalette } from "./palettes";
import { rootElement } from "./rootElement";

export const APP_MARKER = "tqorvane";

export function bootPage(): void {
  rootElement()?.setAttribute("data-app", APP_MARKER);
  bootAppearance(SETTINGS_KEYS.appearance);
  applyPalette(readPalette(SETTINGS_KEYS.palette));
}
