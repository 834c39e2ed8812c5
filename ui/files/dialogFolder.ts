// Where the native file dialogs open: beside the document in edit, or beside
// the file used last, rather than wherever the application was started from.
import { folderOf } from "../host/paths";
import type { RecentFile } from "../host/files";

/**
 * The folder the open, save and export dialogs start in: the document's;
 * without a path, the most recent file's; null when neither is known (the
 * shell then starts in the user's home folder).
 */
export function dialogFolder(path: string | null, recent: readonly RecentFile[]): string | null {
  const beside = path ?? recent[0]?.path ?? null;
  return beside === null ? null : folderOf(beside);
}
