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

export function getRecentFiles(): Promise<RecentFile[]> {
  return invoke<RecentFile[]>("get_recent_files");
}

export function addRecentFile(path: string): Promise<RecentFile[]> {
  return invoke<RecentFile[]>("add_recent_file", { path });
}
