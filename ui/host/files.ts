// The host's file commands: whole files read and written by path, small files
// that may be missing, and the recent-files list.
import { invoke, invokeBytes } from "./bridge";

export interface RecentFile {
  path: string;
  name: string;
}

export interface FileStat {
  mtime_ms: number;
  size: number;
  /** The file's identity, when the host tells it: a file renamed into place keeps it, another file has its own. */
  ino?: number;
  dev?: number;
}

/** The end of the message of a read whose file was not, or no longer, of the status expected. */
export const CHANGED_BEFORE_READ = ": the file changed before it was read";

/** Whether a failed read failed only because the file changed before it was read. */
export function changedBeforeRead(e: unknown): boolean {
  const text = e instanceof Error ? e.message : typeof e === "string" ? e : "";
  return text.endsWith(CHANGED_BEFORE_READ);
}

function toBytes(answer: Uint8Array | number[]): Uint8Array {
  return answer instanceof Uint8Array ? answer : Uint8Array.from(answer);
}

/**
 * The file's bytes. With `expect`, the file the host opens must have that
 * status, else the read fails: the bytes are then those of that very file.
 */
export async function readFileBytes(path: string, expect?: FileStat): Promise<Uint8Array> {
  const args = expect ? { path, expect: withIdentity({ mtime_ms: expect.mtime_ms, size: expect.size }, expect) } : { path };
  return toBytes(await invokeBytes<Uint8Array | number[]>("read_file_bytes", args));
}

/** Writes the file; answers the status of the file written (not of whatever the path names afterwards), or null. */
export async function writeFileBytes(path: string, bytes: Uint8Array): Promise<FileStat | null> {
  const answer = await invokeBytes<unknown>("write_file_bytes", { path, contents: bytes });
  return isFileStat(answer) ? answer : null;
}

/** The status with the identity of `from` added where it has one. */
function withIdentity(st: FileStat, from: FileStat): FileStat {
  if (typeof from.ino === "number") st.ino = from.ino;
  if (typeof from.dev === "number") st.dev = from.dev;
  return st;
}

function isFileStat(value: unknown): value is FileStat {
  if (value === null || typeof value !== "object") return false;
  const v = value as Record<string, unknown>;
  return typeof v.mtime_ms === "number" && typeof v.size === "number";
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

export function getRecentFiles(): Promise<RecentFile[]> {
  return invoke<RecentFile[]>("get_recent_files");
}

export function addRecentFile(path: string): Promise<RecentFile[]> {
  return invoke<RecentFile[]>("add_recent_file", { path });
}
