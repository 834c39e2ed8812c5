// The quiet native calls of the external-change watcher and the shared apps
// folder: each checks for the desktop host itself, and none ever fails: a
// missing answer means that nothing is there.
import { invoke, isNativeHost } from "../host/bridge";
import { readFileIfExists, type FileStat } from "../host/files";

export interface StatInfo {
  mtimeMs: number;
  size: number;
  /** The file's inode and device, when the host tells them. */
  ino?: number;
  dev?: number;
}

/** The host's file status as the watcher holds it. */
export function statInfo(st: FileStat | null | undefined): StatInfo | null {
  if (!st) return null;
  const out: StatInfo = { mtimeMs: st.mtime_ms, size: st.size };
  if (typeof st.ino === "number") out.ino = st.ino;
  if (typeof st.dev === "number") out.dev = st.dev;
  return out;
}

/** The watcher's file status as the host takes it. */
export function fileStat(st: StatInfo): FileStat {
  const out: FileStat = { mtime_ms: st.mtimeMs, size: st.size };
  if (typeof st.ino === "number") out.ino = st.ino;
  if (typeof st.dev === "number") out.dev = st.dev;
  return out;
}

export async function statFile(path: string): Promise<StatInfo | null> {
  if (!isNativeHost()) return null;
  try {
    const st = await invoke<FileStat | null>("file_stat", { path });
    if (!st || typeof st.mtime_ms !== "number" || typeof st.size !== "number") return null;
    return statInfo(st);
  } catch {
    return null;
  }
}

/** The file's text (UTF-8, invalid sequences replaced, a leading byte-order mark dropped), or null. */
export async function readTextIfExists(path: string): Promise<string | null> {
  if (!isNativeHost()) return null;
  try {
    const bytes = await readFileIfExists(path);
    if (!(bytes instanceof Uint8Array)) return null;
    return new TextDecoder("utf-8").decode(bytes);
  } catch {
    return null;
  }
}

/**
 * Writes one of the application's own files in a shared folder (an open-file
 * marker) without following links: a link in its place is replaced, and a
 * folder that is a link is left alone.
 */
export async function writeOwnFileQuiet(path: string, text: string): Promise<void> {
  if (!isNativeHost()) return;
  try {
    await invoke<null>("write_own_file", { path, contents: Array.from(new TextEncoder().encode(text)) });
  } catch {
    // The next refresh writes it again.
  }
}

/** Removes one of the application's own files: a link there is removed itself, never followed. */
export async function removeOwnFileQuiet(path: string): Promise<void> {
  if (!isNativeHost()) return;
  try {
    await invoke<null>("remove_own_file", { path });
  } catch {
    // A removal that fails leaves the file.
  }
}

export async function getAppsDefaultRoots(): Promise<string[]> {
  if (!isNativeHost()) return [];
  try {
    const roots = await invoke<unknown>("tq_apps_default_roots");
    return Array.isArray(roots) ? roots.filter((r): r is string => typeof r === "string") : [];
  } catch {
    return [];
  }
}
