// The quiet native calls of the external-change watcher and the shared apps
// folder: each checks for the desktop host itself, and none ever fails: a
// missing answer means that nothing is there.
import { invoke, isNativeHost } from "../host/bridge";
import { readFileIfExists, writeFileBytes, type FileStat } from "../host/files";

export interface StatInfo {
  mtimeMs: number;
  size: number;
}

export async function statFile(path: string): Promise<StatInfo | null> {
  if (!isNativeHost()) return null;
  try {
    const st = await invoke<FileStat | null>("file_stat", { path });
    if (!st || typeof st.mtime_ms !== "number" || typeof st.size !== "number") return null;
    return { mtimeMs: st.mtime_ms, size: st.size };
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

export async function writeTextQuiet(path: string, text: string): Promise<void> {
  if (!isNativeHost()) return;
  try {
    await writeFileBytes(path, new TextEncoder().encode(text));
  } catch {
    // The next refresh writes it again.
  }
}

export async function removeFileQuiet(path: string): Promise<void> {
  if (!isNativeHost()) return;
  try {
    await invoke<null>("remove_file_quiet", { path });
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
