// The settings that follow the user between computers through the account's
// encrypted sync: the appearance and the palette, and how received values are
// applied (through the same setters as the user's own choice).

import type { Appearance, PaletteId } from "./appearance";
import { isAppearance, isPaletteId } from "./appearance";
import { SETTINGS_KEYS } from "../host/settings";

export const SYNC_APP_ID = "tq-orvane";
export const SYNCED_KEYS = [SETTINGS_KEYS.appearance, SETTINGS_KEYS.palette] as const;

/** What the account dialog says of this application. */
export const ACCOUNT_DIALOG_TEXTS = {
  syncs: "your theme and color palette",
  staysLocal: "Your boards never leave this computer.",
} as const;

/** Applies received prefs; values that are not a valid appearance or palette are ignored. */
export function applySyncedPrefs(
  prefs: Record<string, unknown>,
  setAppearance: (value: Appearance) => void,
  setPalette: (id: PaletteId) => void,
): void {
  const appearance = prefs[SETTINGS_KEYS.appearance];
  if (isAppearance(appearance)) setAppearance(appearance);
  const palette = prefs[SETTINGS_KEYS.palette];
  if (isPaletteId(palette)) setPalette(palette);
}
