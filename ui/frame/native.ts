// The page's side of the desktop host: the host test, the command wrappers,
// the native dialogs and event subscriptions. Every call here needs the host;
// callers first ask `isNativeHost()` unless the wrapper says it does so itself.
// The event client and the window client are separate modules, loaded on
// first use.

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

export interface RecentFile {
  path: string;
  name: string;
}

export interface FileStat {
  mtime_ms: number;
  size: number;
}

export type SaveFormat = "tqorvane" | "png" | "svg" | "pdf";

export interface DialogFilter {
  name: string;
  extensions: string[];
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

// ---- File commands ----------------------------------------------------------

// File contents cross as raw bytes where the host offers that; otherwise as
// byte lists, the JSON arrays of numbers 0 to 255.

function invokeBytes<T>(name: string, args: Record<string, unknown>): Promise<T> {
  const bridge = hostBridge();
  if (!bridge) return Promise.reject("not running in the desktop host");
  if (bridge.invokeBinary) return bridge.invokeBinary(name, args) as Promise<T>;
  const listed: Record<string, unknown> = {};
  for (const [key, value] of Object.entries(args)) listed[key] = value instanceof Uint8Array ? Array.from(value) : value;
  return bridge.invoke(name, listed) as Promise<T>;
}

function toBytes(answer: Uint8Array | number[]): Uint8Array {
  return answer instanceof Uint8Array ? answer : Uint8Array.from(answer);
}

export async function readFileBytes(path: string): Promise<Uint8Array> {
  return toBytes(await invokeBytes<Uint8Array | number[]>("read_file_bytes", { path }));
}

export async function writeFileBytes(path: string, bytes: Uint8Array): Promise<void> {
  await invokeBytes<null>("write_file_bytes", { path, contents: bytes });
}

/**
 * Puts right a save of the file that was cut short while it wrote the file in
 * place (the application killed, the computer stopped): the file gets its
 * previous content back. True when that happened; false when there was
 * nothing to put right or the host could not tell.
 */
export async function repairUnfinishedSave(path: string): Promise<boolean> {
  try {
    return (await invoke<boolean>("repair_unfinished_save", { path })) === true;
  } catch {
    return false;
  }
}

/** The file's bytes, or null when it is missing, unreadable or larger than 2,000,000 bytes. */
export async function readFileIfExists(path: string): Promise<Uint8Array | null> {
  const answer = await invokeBytes<Uint8Array | number[] | null>("read_file_if_exists", { path });
  return answer === null ? null : toBytes(answer);
}

/** The families of a font stack that draw with a face of their own on this machine, the last one kept. */
export function distinctFontFamilies(families: string[]): Promise<string[]> {
  return invoke<string[]>("distinct_font_families", { families });
}

export function getRecentFiles(): Promise<RecentFile[]> {
  return invoke<RecentFile[]>("get_recent_files");
}

export function addRecentFile(path: string): Promise<RecentFile[]> {
  return invoke<RecentFile[]>("add_recent_file", { path });
}

// ---- Unsaved state and exit ----------------------------------------------------

/** Mirrors the unsaved state to the host; does nothing outside it and never fails. */
export async function setDocumentDirty(dirty: boolean): Promise<void> {
  if (!isNativeHost()) return;
  try {
    await invoke<null>("set_document_dirty", { dirty });
  } catch {
    // The host keeps its previous value.
  }
}

/** Allows the host to end the process; does nothing outside the host. */
export async function permitExit(): Promise<void> {
  if (!isNativeHost()) return;
  await invoke<null>("permit_exit");
}

/** Allows the host to end the process and asks it to end; does nothing outside the host. */
export async function allowAppExit(): Promise<void> {
  if (!isNativeHost()) return;
  await invoke<null>("allow_app_exit");
}

// ---- Paths and dialogs ---------------------------------------------------------

/** The last component of a path (after the last slash or backslash), or the whole path when that is empty. */
export function baseName(path: string): string {
  const cut = Math.max(path.lastIndexOf("/"), path.lastIndexOf("\\"));
  const tail = path.slice(cut + 1);
  return tail === "" ? path : tail;
}

/** The folder part of a path (before its last slash or backslash; "/" for a file at the root), or null for a bare name. */
export function folderOf(path: string): string | null {
  const cut = Math.max(path.lastIndexOf("/"), path.lastIndexOf("\\"));
  if (cut < 0) return null;
  return cut === 0 ? path.slice(0, 1) : path.slice(0, cut);
}

/** A file name in a folder, or the bare name without one. */
export function pathInFolder(folder: string | null, name: string): string {
  if (folder === null) return name;
  return folder.endsWith("/") ? folder + name : folder + "/" + name;
}

/** The save dialog's filter for each format. */
export const saveFilters: Readonly<Record<SaveFormat, DialogFilter>> = Object.freeze({
  tqorvane: { name: "TQ Orvane diagram", extensions: ["tqorvane"] },
  png: { name: "PNG image", extensions: ["png"] },
  svg: { name: "SVG", extensions: ["svg"] },
  pdf: { name: "PDF", extensions: ["pdf"] },
});

/** The native open dialog for one diagram, started in the folder when one is given: its path, or null when cancelled. */
export async function pickDiagramToOpen(folder: string | null = null): Promise<string | null> {
  const answer = await invoke<unknown>("plugin:dialog|open", {
    options: {
      title: "Open diagram",
      multiple: false,
      directory: false,
      filters: [
        { name: "TQ Orvane diagram", extensions: ["tqorvane"] },
        { name: "All files", extensions: ["*"] },
      ],
      ...(folder === null ? {} : { defaultPath: folder }),
    },
  });
  return typeof answer === "string" ? answer : null;
}

/** The native save dialog, proposing the default path (a name, in a folder when it names one): the chosen path, or null when cancelled. */
export async function pickSavePath(defaultPath: string, format: SaveFormat): Promise<string | null> {
  const filter = saveFilters[format];
  const answer = await invoke<unknown>("plugin:dialog|save", {
    options: { title: "Save As", defaultPath, filters: [{ name: filter.name, extensions: [...filter.extensions] }] },
  });
  return typeof answer === "string" ? answer : null;
}

export type MessageKind = "info" | "warning" | "error";

/** A native message box modal to the window. */
export async function showMessage(message: string, options: { title?: string; kind?: MessageKind } = {}): Promise<void> {
  await invoke<boolean>("plugin:dialog|message", { options: { message, title: options.title, kind: options.kind ?? "info" } });
}

// ---- Other framework operations --------------------------------------------------

/** Prints the web view's content through the system's print dialog. */
export async function printWebView(): Promise<void> {
  await invoke<null>("plugin:webview|print");
}

/** Opens a mailto:, tel:, http: or https: URL in the system's handler. */
export async function openUrl(url: string): Promise<void> {
  await invoke<null>("plugin:opener|open_url", { url });
}

/** Shows a file in its folder in the file manager. */
export async function revealItemInDir(path: string): Promise<void> {
  await invoke<null>("plugin:opener|reveal_item_in_dir", { path });
}

/** Restarts the application; the host lets it through even with unsaved changes. */
export async function restartApp(): Promise<void> {
  await invoke<null>("plugin:process|restart");
}

// ---- Event and window clients (loaded on first use) ----------------------------------

export type EventClient = typeof import("./native-events");
export type WindowClientModule = typeof import("./native-window");

let eventClient: Promise<EventClient> | null = null;
let windowClient: Promise<WindowClientModule> | null = null;

export function loadEventClient(): Promise<EventClient> {
  if (!eventClient) {
    eventClient = import("./native-events").catch((e: unknown) => {
      eventClient = null;
      throw e;
    });
  }
  return eventClient;
}

export function loadWindowClient(): Promise<WindowClientModule> {
  if (!windowClient) {
    windowClient = import("./native-window").catch((e: unknown) => {
      windowClient = null;
      throw e;
    });
  }
  return windowClient;
}

/**
 * Subscribes to a host event for the life of a component: call it when the
 * component is first displayed and call the answer when it goes away. A
 * subscription that completes after that is released at once. Outside the
 * host it does nothing.
 */
export function subscribe<T>(event: string, handler: (event: HostEvent<T>) => void): () => void {
  if (!isNativeHost()) return () => {};
  let gone = false;
  let release: UnlistenFn | null = null;
  loadEventClient()
    .then((client) => client.listen<T>(event, handler))
    .then(
      (unlisten) => {
        if (gone) unlisten();
        else release = unlisten;
      },
      () => {
        // Without a subscription the component simply hears nothing.
      },
    );
  return () => {
    gone = true;
    if (release) {
      const r = release;
      release = null;
      r();
    }
  };
}

/** The host bridge, for the page-side clients. */
export function requireHost(): HostBridge {
  const bridge = hostBridge();
  if (!bridge) throw new Error("not running in the desktop host");
  return bridge;
}
