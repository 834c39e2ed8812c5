// The open-file marker: a small JSON file that tells the agents of the shared
// apps folder which document is open, whether it holds unsaved changes and
// whether their edits of it should pause.
import { joinPath, MARKER_FOLDER_NAME } from "./appsPaths";

/** SHA-1 of the text's UTF-8 bytes as 40 lower-case hexadecimal digits. */
export async function sha1Hex(text: string): Promise<string> {
  const digest = await crypto.subtle.digest("SHA-1", new TextEncoder().encode(text));
  return Array.from(new Uint8Array(digest), (b) => b.toString(16).padStart(2, "0")).join("");
}

/** The marker's file name: paths that differ only in letter case share one marker. */
export async function openMarkerFileName(relativePath: string): Promise<string> {
  return (await sha1Hex(relativePath.toLowerCase())) + ".json";
}

/** The marker's path for a document at a path relative to the root. */
export async function openMarkerPath(root: string, relativePath: string): Promise<string> {
  return joinPath(joinPath(root, MARKER_FOLDER_NAME), await openMarkerFileName(relativePath));
}

/** The marker's text: compact JSON with its keys in a fixed order. */
export function openMarkerJson(relativePath: string, appName: string, dirty: boolean, hold: boolean, time: number): string {
  return JSON.stringify({ v: 1, file: relativePath, app: appName, ts: Math.floor(time), dirty, hold });
}
