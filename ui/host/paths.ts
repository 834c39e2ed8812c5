// The parts of a file path, as the page writes and reads them.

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
