import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { MemoryStorage } from "../host/settings.memoryStorage";
import {
  WINDOW_GEOMETRY_TRACKERS,
  desktopGeometryHost,
  restoreWindowGeometry,
  saveWindowGeometry,
  trackWindowGeometry,
  type GeometryHost,
  type GeometryWindow,
} from "./windowGeometry";

const KEY = "tqorvane.window";

/** A window client that records what is done to it and lets the test fire its events. */
class FakeWindow implements GeometryWindow {
  calls: string[] = [];
  scale = 1;
  inner = { width: 1280, height: 860 };
  outer = { x: 10, y: 20 };
  failSize = false;
  resized = new Set<() => void>();
  moved = new Set<() => void>();
  async scaleFactor() {
    return this.scale;
  }
  async innerSize() {
    return { ...this.inner };
  }
  async outerPosition() {
    return { ...this.outer };
  }
  async setInnerSize(w: number, h: number) {
    if (this.failSize) throw new Error("refused");
    this.calls.push(`size ${w}x${h}`);
  }
  async setOuterPosition(x: number, y: number) {
    this.calls.push(`pos ${x},${y}`);
  }
  async onResized(h: () => void) {
    this.resized.add(h);
    return () => void this.resized.delete(h);
  }
  async onMoved(h: () => void) {
    this.moved.add(h);
    return () => void this.moved.delete(h);
  }
  fire() {
    for (const h of [...this.resized, ...this.moved]) h();
  }
}

function host(win: FakeWindow, native = true): GeometryHost {
  return { isNativeHost: () => native, currentWindow: async () => win };
}

let store: MemoryStorage;
beforeEach(() => {
  store = new MemoryStorage();
  vi.stubGlobal("localStorage", store);
});
afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
  WINDOW_GEOMETRY_TRACKERS.clear();
});

describe("restoreWindowGeometry", () => {
  it.each([
    ["nothing stored", null, []],
    ["399 wide", { width: 399, height: 800, x: 1, y: 2 }, []],
    ["299 high", { width: 800, height: 299, x: 1, y: 2 }, []],
    ["the least size", { width: 400, height: 300, x: 5, y: 6 }, ["size 400x300", "pos 5,6"]],
    ["no position", { width: 900, height: 700 }, ["size 900x700"]],
    ["a text position", { width: 900, height: 700, x: "5", y: 6 }, ["size 900x700"]],
    ["a text width", { width: "900", height: 700, x: 5, y: 6 }, []],
    ["an array", [900, 700], []],
  ])("with %s", async (_name, stored, expected) => {
    if (stored !== null) store.setItem(KEY, JSON.stringify(stored));
    const win = new FakeWindow();
    await restoreWindowGeometry(KEY, host(win));
    expect(win.calls).toEqual(expected);
  });

  it("skips the position when the size fails, and does nothing outside the host", async () => {
    store.setItem(KEY, JSON.stringify({ width: 900, height: 700, x: 5, y: 6 }));
    const failing = new FakeWindow();
    failing.failSize = true;
    await expect(restoreWindowGeometry(KEY, host(failing))).resolves.toBeUndefined();
    expect(failing.calls).toEqual([]);

    const web = new FakeWindow();
    await restoreWindowGeometry(KEY, host(web, false));
    expect(web.calls).toEqual([]);
  });
});

describe("saveWindowGeometry", () => {
  it("stores inner size and outer position in logical pixels", async () => {
    const win = new FakeWindow();
    win.scale = 2;
    win.inner = { width: 2560, height: 1720 };
    win.outer = { x: 200, y: 100 };
    await saveWindowGeometry(KEY, host(win));
    expect(JSON.parse(store.getItem(KEY)!)).toEqual({ width: 1280, height: 860, x: 100, y: 50 });
  });

  it("leaves the stored value when reading the window fails or the scale is unusable", async () => {
    store.setItem(KEY, "old");
    const win = new FakeWindow();
    win.innerSize = () => Promise.reject(new Error("gone"));
    await saveWindowGeometry(KEY, host(win));
    const zero = new FakeWindow();
    zero.scale = 0;
    await saveWindowGeometry(KEY, host(zero));
    await saveWindowGeometry(KEY, host(new FakeWindow(), false));
    expect(store.getItem(KEY)).toBe("old");
  });
});

describe("trackWindowGeometry", () => {
  it("writes once, 300 ms after the last event of a burst", async () => {
    vi.useFakeTimers();
    const win = new FakeWindow();
    const stop = trackWindowGeometry(KEY, host(win));
    await vi.advanceTimersByTimeAsync(0);
    const setItem = vi.spyOn(store, "setItem");
    for (let t = 0; t < 2000; t += 5) {
      win.fire();
      await vi.advanceTimersByTimeAsync(5);
    }
    expect(setItem).not.toHaveBeenCalled();
    // 5 ms have passed since the last event.
    await vi.advanceTimersByTimeAsync(294);
    expect(setItem).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1);
    expect(setItem).toHaveBeenCalledTimes(1);
    expect(JSON.parse(store.getItem(KEY)!)).toEqual({ width: 1280, height: 860, x: 10, y: 20 });
    stop();
  });

  it("stop removes both subscriptions and the pending write", async () => {
    vi.useFakeTimers();
    const win = new FakeWindow();
    const stop = trackWindowGeometry(KEY, host(win));
    await vi.advanceTimersByTimeAsync(0);
    expect(WINDOW_GEOMETRY_TRACKERS.has(KEY)).toBe(true);
    win.fire();
    stop();
    await vi.advanceTimersByTimeAsync(1000);
    expect(store.getItem(KEY)).toBeNull();
    expect(win.resized.size + win.moved.size).toBe(0);
    expect(WINDOW_GEOMETRY_TRACKERS.has(KEY)).toBe(false);
  });

  it("removes subscriptions that complete after the stop", async () => {
    const win = new FakeWindow();
    let release!: () => void;
    const gate = new Promise<void>((r) => (release = r));
    const slow = win.onMoved.bind(win);
    win.onMoved = async (h) => {
      await gate;
      return slow(h);
    };
    const stop = trackWindowGeometry(KEY, host(win));
    await Promise.resolve();
    stop();
    release();
    await new Promise((r) => setTimeout(r, 0));
    expect(win.resized.size + win.moved.size).toBe(0);
    expect(WINDOW_GEOMETRY_TRACKERS.has(KEY)).toBe(false);
  });

  it("keeps one tracking per key: a second one ends the first, and stopping the first spares the second", async () => {
    vi.useFakeTimers();
    const first = new FakeWindow();
    const second = new FakeWindow();
    const stopFirst = trackWindowGeometry(KEY, host(first));
    await vi.advanceTimersByTimeAsync(0);
    const stopSecond = trackWindowGeometry(KEY, host(second));
    await vi.advanceTimersByTimeAsync(0);
    expect(first.resized.size + first.moved.size).toBe(0);
    stopFirst();
    expect(second.resized.size + second.moved.size).toBe(2);
    expect(WINDOW_GEOMETRY_TRACKERS.has(KEY)).toBe(true);
    stopSecond();
    expect(second.resized.size + second.moved.size).toBe(0);
  });

  it("does nothing outside the host", () => {
    const win = new FakeWindow();
    const stop = trackWindowGeometry(KEY, host(win, false));
    expect(win.resized.size + win.moved.size).toBe(0);
    expect(() => stop()).not.toThrow();
  });
});

describe("through the desktop host's bridge", () => {
  /** A host bridge that answers the window operations and records every call. */
  function fakeBridge() {
    const calls: [string, unknown][] = [];
    const listeners = new Map<string, () => void>();
    const answers: Record<string, unknown> = {
      "plugin:window|scale_factor": 2,
      "plugin:window|inner_size": { width: 2560, height: 1720 },
      "plugin:window|outer_position": { x: 100, y: 60 },
    };
    const bridge = {
      invoke: async (name: string, args?: unknown) => {
        calls.push([name, args]);
        return answers[name] ?? null;
      },
      listen: async (event: string, handler: () => void) => {
        listeners.set(event, handler);
        return () => void listeners.delete(event);
      },
      emit: async () => null,
    };
    vi.stubGlobal("window", { __TQ_HOST__: bridge });
    return { calls, listeners };
  }

  it("restores the size and position in logical pixels, and saves them divided by the scale", async () => {
    const { calls } = fakeBridge();
    store.setItem(KEY, JSON.stringify({ width: 900, height: 700, x: 5, y: 6 }));
    await restoreWindowGeometry(KEY, desktopGeometryHost);
    expect(calls).toEqual([
      ["plugin:window|set_size", { value: { width: 900, height: 700 } }],
      ["plugin:window|set_position", { value: { x: 5, y: 6 } }],
    ]);
    await saveWindowGeometry(KEY, desktopGeometryHost);
    expect(JSON.parse(store.getItem(KEY)!)).toEqual({ width: 1280, height: 860, x: 50, y: 30 });
  });

  it("tracks the window's resize and move events and stops listening", async () => {
    const { listeners } = fakeBridge();
    const stop = trackWindowGeometry(KEY, desktopGeometryHost);
    await vi.waitFor(() => expect(WINDOW_GEOMETRY_TRACKERS.has(KEY)).toBe(true));
    expect(listeners.size).toBe(2);
    stop();
    expect(listeners.size).toBe(0);
  });

  it("does nothing without the bridge", async () => {
    vi.stubGlobal("window", {});
    store.setItem(KEY, JSON.stringify({ width: 900, height: 700 }));
    await expect(restoreWindowGeometry(KEY, desktopGeometryHost)).resolves.toBeUndefined();
    expect(trackWindowGeometry(KEY, desktopGeometryHost)).toBeTypeOf("function");
    expect(WINDOW_GEOMETRY_TRACKERS.size).toBe(0);
  });
});
