// The host's window client for the current window: sizes, positions, scale,
// its resize, move and close-request events, and the window operations the
// application may use. Loaded on first use through loadWindowClient() in ./window.
import { invoke, requireHost, type HostEvent, type UnlistenFn } from "./bridge";

export interface PhysicalSize {
  width: number;
  height: number;
}

export interface PhysicalPosition {
  x: number;
  y: number;
}

/** The close request handed to onCloseRequested's handler. */
export interface CloseRequestedEvent {
  preventDefault(): void;
  isPreventDefault(): boolean;
}

const RESIZED = "hostkit://resized";
const MOVED = "hostkit://moved";
const CLOSE_REQUESTED = "hostkit://close-requested";

export interface WindowClient {
  /** Size of the content area in physical pixels. */
  innerSize(): Promise<PhysicalSize>;
  /** Top-left corner of the whole window, frame included, in physical pixels. */
  outerPosition(): Promise<PhysicalPosition>;
  scaleFactor(): Promise<number>;
  /** Sets the content area's size in logical pixels. */
  setSize(size: { width: number; height: number }): Promise<void>;
  /** Moves the window's outer top-left corner, in logical pixels. */
  setPosition(position: { x: number; y: number }): Promise<void>;
  setTitle(title: string): Promise<void>;
  /** The light or dark variant of the window's native chrome; null follows the desktop. */
  setTheme(theme: "light" | "dark" | null): Promise<void>;
  startDragging(): Promise<void>;
  toggleMaximize(): Promise<void>;
  destroy(): Promise<void>;
  onResized(handler: (event: HostEvent<PhysicalSize>) => void): Promise<UnlistenFn>;
  onMoved(handler: (event: HostEvent<PhysicalPosition>) => void): Promise<UnlistenFn>;
  /**
   * Handles the window's close request. Unless the handler calls
   * preventDefault(), the window is destroyed once the handler has finished.
   */
  onCloseRequested(handler: (event: CloseRequestedEvent) => void | Promise<void>): Promise<UnlistenFn>;
}

function makeClient(): WindowClient {
  const run = async (op: string, args?: Record<string, unknown>): Promise<void> => {
    await invoke<null>(`plugin:window|${op}`, args);
  };
  const client: WindowClient = {
    innerSize: () => invoke<PhysicalSize>("plugin:window|inner_size"),
    outerPosition: () => invoke<PhysicalPosition>("plugin:window|outer_position"),
    scaleFactor: () => invoke<number>("plugin:window|scale_factor"),
    setSize: (size) => run("set_size", { value: { width: size.width, height: size.height } }),
    setPosition: (position) => run("set_position", { value: { x: position.x, y: position.y } }),
    setTitle: (title) => run("set_title", { value: title }),
    setTheme: (theme) => run("set_theme", { value: theme }),
    startDragging: () => run("start_dragging"),
    toggleMaximize: () => run("toggle_maximize"),
    destroy: () => run("destroy"),
    onResized: (handler) =>
      requireHost().listen(RESIZED, handler as (event: HostEvent<unknown>) => void),
    onMoved: (handler) => requireHost().listen(MOVED, handler as (event: HostEvent<unknown>) => void),
    onCloseRequested: (handler) =>
      requireHost().listen(CLOSE_REQUESTED, () => {
        let prevented = false;
        const event: CloseRequestedEvent = {
          preventDefault: () => {
            prevented = true;
          },
          isPreventDefault: () => prevented,
        };
        void Promise.resolve()
          .then(() => handler(event))
          .then(() => {
            if (!prevented) return client.destroy();
          })
          .catch((e: unknown) => console.error(e));
      }),
  };
  return client;
}

let current: WindowClient | null = null;

/** The client for the window this page runs in. */
export function currentWindow(): WindowClient {
  if (!current) current = makeClient();
  return current;
}
