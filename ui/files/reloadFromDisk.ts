// Reloading the open document after a change made outside the editor: the
// reload is one undoable step, and the file name, path, zoom and pan stay.
import { baseName } from "../host/paths";
import { readFileBytes } from "../host/files";
import type { Editor, WorkingState } from "../editor/workingState";
import { loadDocumentBytes } from "./format";
import { fileStat, type StatInfo } from "./quietNative";

export interface ReloadContext {
  get: () => WorkingState;
  editor: Pick<Editor, "replaceWithReloaded">;
  synced: (path: string | null, st?: StatInfo | null) => void;
  setStatus: (text: string) => void;
}

/**
 * Reads and loads the file at the document's path; a failure rejects and
 * changes nothing. With `expect`, only a file of that status is read, and the
 * watcher's new baseline is that status: a file put in its place meanwhile
 * still counts as a change.
 */
export async function reloadFromDisk(ctx: ReloadContext, expect: StatInfo | null = null): Promise<void> {
  const path = ctx.get().path;
  if (path === null) return;
  const doc = await loadDocumentBytes(await readFileBytes(path, expect ? fileStat(expect) : undefined));
  ctx.editor.replaceWithReloaded(doc);
  ctx.synced(path, expect);
  ctx.setStatus("Reloaded " + baseName(path));
}
