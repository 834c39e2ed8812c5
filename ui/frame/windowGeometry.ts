// The window's size and position, kept across runs under a settings key.
// The size is always the content area (inner size) and the position always
// the whole window's top-left corner (outer position), in logical pixels.
// Only the desktop host has a window to move; in a plain page every function
// here does nothing.

import { isNativeHost } from "../host/bridge";
import { loadWindowClient } from "../host/window";
import { readJsonSetting, writeJsonSetting } from "../host/settings";

export interface WindowGeometry {
  width: number;
  height: number;
  x: number;
  y: number;
}

/** Geometry below this is not restored (the window's own minimum may still enlarge it). */
export const MIN_RESTORED_WIDTH = 400;
export const MIN_RESTORED_HEIGHT = 300;
/** Quiet period after the last resize or move before the geometry is written. */
export const GEOMETRY_SAVE_DELAY_MS = 300;

/** The operations on the current window that geometry keeping needs. */
export interface GeometryWindow {
  scaleFactor(): Promise<number>;
  /** Physical pixels. */
  innerSize(): Promise<{ width: number; height: number }>;
  /** Physical pixels. */
  outerPosition(): Promise<{ x: number; y: number }>;
  /** Logical pixels. */
  setInnerSize(width: number, height: number): Promise<void>;
  /** Logical pixels. */
  setOuterPosition(x: number, y: number): Promise<void>;
  /** Each subscription completes with the action that removes it. */
  onResized(handler: () => void): Promise<() => void>;
  onMoved(handler: () => void): Promise<() => void>;
}

/** Where the geometry functions find the host test and the window client. */
export interface GeometryHost {
  isNativeHost(): boolean;
  /** Loads the window client of the current window (on first use). */
  currentWindow(): Promise<GeometryWindow>;
}

/** The desktop host's window client for the page's window, loaded on first use. */
export const desktopGeometryHost: GeometryHost = {
  isNativeHost,
  async currentWindow() {
    const win = (await loadWindowClient()).currentWindow();
    return {
      scaleFactor: () => win.scaleFactor(),
      innerSize: () => win.innerSize(),
      outerPosition: () => win.outerPosition(),
      setInnerSize: (width, height) => win.setSize({ width, height }),
      setOuterPosition: (x, y) => win.setPosition({ x, y }),
      onResized: (handler) => win.onResized(() => handler()),
      onMoved: (handler) => win.onMoved(() => handler()),
    };
  },
};

const defaultHost: GeometryHost = desktopGeometryHost;

/** Per settings key, the action that removes the resize and move subscriptions of its tracking. */
export const WINDOW_GEOMETRY_TRACKERS = new Map<string, () => void>();

function isFiniteNumber(v: unknown): v is number {
  return typeof v === "number" && Number.isFinite(v);
}

/** Applies the stored geometry to the window, size first and then position. Failures end it silently. */
export async function restoreWindowGeometry(key: string, host: GeometryHost = defaultHost): Promise<void> {
  try {
    if (!host.isNativeHost()) return;
    const g = readJsonSetting(key, null);
    if (g === null || typeof g !== "object" || Array.isArray(g)) return;
    const { width, height, x, y } = g as Partial<Record<keyof WindowGeometry, unknown>>;
    if (!isFiniteNumber(width) || !isFiniteNumber(height)) return;
    if (width < MIN_RESTORED_WIDTH || height < MIN_RESTORED_HEIGHT) return;
    const win = await host.currentWindow();
    await win.setInnerSize(width, height);
    if (isFiniteNumber(x) && isFiniteNumber(y)) await win.setOuterPosition(x, y);
  } catch {
    // The window keeps the size and place it has.
  }
}

/** Stores the window's current geometry in logical pixels. Failures leave the stored value as it was. */
export async function saveWindowGeometry(key: string, host: GeometryHost = defaultHost): Promise<void> {
  try {
    if (!host.isNativeHost()) return;
    const win = await host.currentWindow();
    const scale = await win.scaleFactor();
    if (!isFiniteNumber(scale) || scale <= 0) return;
    const size = await win.innerSize();
    const pos = await win.outerPosition();
    const geometry: WindowGeometry = {
      width: size.width / scale,
      height: size.height / scale,
      x: pos.x / scale,
      y: pos.y / scale,
    };
    if (!Object.values(geometry).every(isFiniteNumber)) return;
    writeJsonSetting(key, geometry);
  } catch {
    // Keep what was stored.
  }
}

/**
 * Saves the geometry 300 ms after the last of a burst of resizes and moves.
 * Returns the action that stops the tracking. A later tracking of the same key
 * ends the earlier one, so there is at most one per key.
 */
export function trackWindowGeometry(key: string, host: GeometryHost = defaultHost): () => void {
  if (!host.isNativeHost()) return () => {};

  let stopped = false;
  let timer: ReturnType<typeof setTimeout> | null = null;
  const removers: (() => void)[] = [];

  const clearTimer = () => {
    if (timer !== null) clearTimeout(timer);
    timer = null;
  };
  const onEvent = () => {
    if (stopped) return;
    clearTimer();
    timer = setTimeout(() => {
      timer = null;
      void saveWindowGeometry(key, host);
    }, GEOMETRY_SAVE_DELAY_MS);
  };
  const removeAll = () => {
    clearTimer();
    for (const remove of removers.splice(0)) {
      try {
        remove();
      } catch {
        // A subscription that is already gone needs nothing more.
      }
    }
  };
  // A subscription that completes after the stop is removed at once.
  const keep = (remove: () => void) => {
    if (stopped) {
      try {
        remove();
      } catch {
        // ignore
      }
    } else {
      removers.push(remove);
    }
  };
  // The action recorded for the key ends this tracking, whoever calls it.
  const end = () => {
    stopped = true;
    removeAll();
  };

  void (async () => {
    try {
      const win = await host.currentWindow();
      const resized = win.onResized(onEvent).then(keep);
      const moved = win.onMoved(onEvent).then(keep);
      await Promise.all([resized, moved]);
      if (stopped) return;
      const previous = WINDOW_GEOMETRY_TRACKERS.get(key);
      WINDOW_GEOMETRY_TRACKERS.set(key, end);
      if (previous && previous !== end) previous();
    } catch {
      // Without both subscriptions the geometry is simply not kept.
      end();
    }
  })();

  return () => {
    end();
    if (WINDOW_GEOMETRY_TRACKERS.get(key) === end) WINDOW_GEOMETRY_TRACKERS.delete(key);
  };
}
