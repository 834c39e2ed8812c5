// Stored settings: small texts under dotted keys in the web view's local
// storage. Nothing here is ever fatal: a missing or broken store, a value that
// cannot be parsed and a failed write all fall back silently to defaults, so
// that the editor always starts. The application never deletes a key.

/** Every key the application stores, with the form of its value. */
export const SETTINGS_KEYS = {
  /** Plain text: "system", "light" or "dark". */
  appearance: "tqorvane.appearance",
  /** Plain text: a palette identifier. */
  palette: "tqorvane.palette",
  /** JSON number (an object with a numeric `zoom` field is also read). */
  zoom: "tqorvane.zoom",
  /** JSON object WindowGeometry. */
  window: "tqorvane.window",
  /** The text "1" once the first-run tips were closed. */
  tipsSeen: "tqorvane.tips.seen",
  /** Decimal text of a time in milliseconds since the Unix epoch. */
  botsSeenAt: "tq.bots.seenAt",
  /** "1" while the agents' edits are held, "0" otherwise. */
  botsHold: "tq.bots.hold",
} as const;

/** Key of the account store's sync bookkeeping for an application id. */
export function accountSyncKey(appId: string): string {
  return "haldenor.account." + appId;
}

/** Marks "nothing usable stored" apart from every JSON value. */
const NOTHING: unique symbol = Symbol("nothing stored");

export const ZOOM_KEY = SETTINGS_KEYS.zoom;
export const WINDOW_GEOMETRY_KEY = SETTINGS_KEYS.window;

/** The editor's zoom range; a stored zoom is brought into it when read. */
export const STORED_ZOOM_MIN = 0.25;
export const STORED_ZOOM_MAX = 3;

/** The page's local storage, or null when there is none or touching it throws. */
function store(): Storage | null {
  try {
    const s = (globalThis as { localStorage?: Storage }).localStorage;
    return s ?? null;
  } catch {
    return null;
  }
}

/** The stored text of a key, or null when nothing is stored or the store cannot be read. */
export function readTextSetting(key: string): string | null {
  try {
    const s = store();
    if (!s) return null;
    const v = s.getItem(key);
    return typeof v === "string" ? v : null;
  } catch {
    return null;
  }
}

/** Stores a plain text; any failure is ignored. */
export function writeTextSetting(key: string, value: string): void {
  try {
    store()?.setItem(key, value);
  } catch {
    // A full or unavailable store only costs the preference.
  }
}

/**
 * The stored text parsed as JSON; the fallback when nothing is stored, when
 * the text is empty or not valid JSON, or when the store cannot be read.
 * The value is not checked: callers narrow it to the form they expect.
 */
export function readJsonSetting<T>(key: string, fallback: T): unknown {
  const text = readTextSetting(key);
  if (text === null || text === "") return fallback;
  try {
    return JSON.parse(text) as unknown;
  } catch {
    return fallback;
  }
}

/** Stores the JSON text of the value; no store, a full store or a value without JSON form are ignored. */
export function writeJsonSetting(key: string, value: unknown): void {
  let text: string | undefined;
  try {
    text = JSON.stringify(value);
  } catch {
    return;
  }
  if (typeof text !== "string") return;
  writeTextSetting(key, text);
}

/**
 * The stored zoom: a JSON number, or an object whose `zoom` field is a number.
 * A finite stored value is brought into the editor's zoom range (a hand-edited
 * or foreign value could otherwise start the editor unusably small or large);
 * anything else gives the fallback.
 */
export function readZoomSetting(key: string = ZOOM_KEY, fallback = 1): number {
  const v = readJsonSetting(key, NOTHING);
  let zoom: number | undefined;
  if (typeof v === "number") zoom = v;
  else if (v !== null && typeof v === "object" && !Array.isArray(v) && typeof (v as { zoom?: unknown }).zoom === "number") {
    zoom = (v as { zoom: number }).zoom;
  }
  if (zoom === undefined || !Number.isFinite(zoom)) return fallback;
  return Math.min(STORED_ZOOM_MAX, Math.max(STORED_ZOOM_MIN, zoom));
}
