// Path texts of the shared apps folder. Paths may use slashes or
// backslashes; these functions work on the texts and never touch the disk.

/** The name a folder must have to count as a shared apps folder (any letter case). */
export const APPS_FOLDER_NAME = "TQ Apps";
/** The agents' activity log, in the shared folder's root. */
export const ACTIVITY_LOG_NAME = ".tq-apps-activity.json";
/** The folder of open-file markers, in the shared folder's root. */
export const MARKER_FOLDER_NAME = ".tq-apps-open";
/** How many folders the root search looks at: the file's own and seven above it. */
export const ROOT_SEARCH_DEPTH = 8;

export function toForwardSlashes(path: string): string {
  return path.replace(/\\/g, "/");
}

function trimTrailing(text: string, chars: RegExp): string {
  return text.replace(chars, "");
}

/** The folder holding a path; "/" for a top-level entry; null for "/", a drive or a bare name. */
export function parentFolder(path: string): string | null {
  const p = trimTrailing(toForwardSlashes(path), /\/+$/);
  const cut = p.lastIndexOf("/");
  if (cut < 0) return null;
  if (cut === 0) return "/";
  const head = p.slice(0, cut);
  return /^[A-Za-z]:$/.test(head) ? head + "/" : head;
}

/** A name inside a folder, with the folder's own kind of separator. */
export function joinPath(folder: string, name: string): string {
  const sep = folder.includes("\\") && !folder.includes("/") ? "\\" : "/";
  return trimTrailing(folder, /[/\\]+$/) + sep + name;
}

/** The path below the root with "/" separators, in the path's own letter case; null when outside it. */
export function relativeToRoot(root: string, path: string): string | null {
  const r = trimTrailing(toForwardSlashes(root), /\/+$/);
  const p = toForwardSlashes(path);
  const prefix = r.toLowerCase() + "/";
  return p.toLowerCase().startsWith(prefix) ? p.slice(prefix.length) : null;
}

/** The text after the last "/", the whole text without one, "" for null. */
export function lastSegment(path: string | null | undefined): string {
  if (path === null || path === undefined) return "";
  return path.slice(path.lastIndexOf("/") + 1);
}

/**
 * The shared folder a file lies in: walking up from the file's folder through
 * at most eight folders, the first that holds the activity log wins; failing
 * that, the nearest folder named "TQ Apps"; else null.
 */
export async function findAppsRoot(filePath: string, exists: (path: string) => Promise<boolean>): Promise<string | null> {
  let folder = parentFolder(filePath);
  let named: string | null = null;
  for (let i = 0; i < ROOT_SEARCH_DEPTH && folder !== null; i++) {
    if (await exists(joinPath(folder, ACTIVITY_LOG_NAME))) return folder;
    if (named === null && lastSegment(toForwardSlashes(folder)).toLowerCase() === APPS_FOLDER_NAME.toLowerCase()) named = folder;
    folder = parentFolder(folder);
  }
  return named;
}
