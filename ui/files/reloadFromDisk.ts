// Reloading the open document after a change made outside the editor: the
// reload is one undoable step, and the file name, path, zoom and pan stay.
import { baseName } from "../host/paths";
import { readFileBytes } from "../host/files";
import type { Editor, WorkingState } from "../editor/workingState";
import { loadDocumentBytes } from "./format";

export interface ReloadContext {
  get: () => WorkingState;
  editor: Pick<Editor, "replaceWithReloaded">;
  synced: (path: string | null) => void;
  setStatus: (text: string) => void;
}

/** Reads and loads the file at the document's path; a failure rejects and changes nothing. */
export async function reloadFromDisk(ctx: ReloadContext): Promise<void> {
  const path = ctx.get().path;
  if (path === null) return;
  const doc = await loadDocumentBytes(await readFileBytes(path));
  ctx.editor.replaceWithReloaded(doc);
  ctx.synced(path);
  ctx.setStatus("Reloaded " + baseName(path));
}
