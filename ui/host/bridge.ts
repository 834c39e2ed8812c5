// The page's side of the desktop host: the bridge object the host places on
// the window, the host test and the command call. Every call needs the host;
// callers first ask `isNativeHost()` unless a wrapper says it does so itself.

export type UnlistenFn = () => void;

/** An event from the host: its name and JSON payload. */
export interface HostEvent<T> {
  event: string;
  id?: number;
  payload: T;
}

/** The bridge object the host places on the window before the page's scripts run. */
export interface HostBridge {
  invoke(name: string, args?: unknown): Promise<unknown>;
  /**
   * Like invoke, over the host's private scheme: a byte array among the
   * arguments travels as raw bytes, and bytes answered arrive as a Uint8Array.
   */
  invokeBinary?(name: string, args?: Record<string, unknown>): Promise<unknown>;
  listen(event: string, handler: (event: HostEvent<unknown>) => void): Promise<UnlistenFn>;
  emit(event: string, payload?: unknown): Promise<unknown>;
}

const BRIDGE_NAMES = ["__TQ_HOST__", "__HOSTKIT__"] as const;

function hostBridge(): HostBridge | null {
  if (typeof window === "undefined") return null;
  const w = window as unknown as Record<string, unknown>;
  for (const name of BRIDGE_NAMES) {
    const candidate = w[name];
    if (candidate && typeof candidate === "object") return candidate as HostBridge;
  }
  return null;
}

/** True when the page runs inside the desktop host. */
export function isNativeHost(): boolean {
  return hostBridge() !== null;
}

/**
 * Calls a command of the host. Resolves with its answer; rejects with the
 * host's error text (a string).
 */
export function invoke<T>(name: string, args?: Record<string, unknown>): Promise<T> {
  const bridge = hostBridge();
  if (!bridge) return Promise.reject("not running in the desktop host");
  return bridge.invoke(name, args ?? {}) as Promise<T>;
}

/** The host bridge, for the page-side clients. */
export function requireHost(): HostBridge {
  const bridge = hostBridge();
  if (!bridge) throw new Error("not running in the desktop host");
  return bridge;
}

/**
 * Calls a command with bytes among its arguments or in its answer: as raw
 * bytes where the host offers that; otherwise as byte lists, the JSON arrays
 * of numbers 0 to 255.
 */
export function invokeBytes<T>(name: string, args: Record<string, unknown>): Promise<T> {
  const bridge = hostBridge();
  if (!bridge) return Promise.reject("not running in the desktop host");
  if (bridge.invokeBinary) return bridge.invokeBinary(name, args) as Promise<T>;
  const listed: Record<string, unknown> = {};
  for (const [key, value] of Object.entries(args)) listed[key] = value instanceof Uint8Array ? Array.from(value) : value;
  return bridge.invoke(name, listed) as Promise<T>;
}
