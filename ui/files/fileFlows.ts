// New, open, save and save-as: moving a diagram between the editor and the
// file system (or, in a plain web page, the browser's file picker and
// downloads). The flows keep no state of their own; they act on the editor's
// working state through the host that the main component hands them.
import type { DiagramDocument } from "../model/document";
import { addRecentFile, changedBeforeRead, readFileBytes, repairUnfinishedSave, writeFileBytes, type RecentFile } from "../host/files";
import { baseName, pathInFolder } from "../host/paths";
import { isNativeHost } from "../host/bridge";
import { pickDiagramToOpen, pickSavePath } from "../host/dialogs";
import { dialogFolder } from "./dialogFolder";
import { DOCUMENT_MIMETYPE, loadDocumentBytes, saveDocumentBytes } from "./format";
import { fileStat, statFile, statInfo, type StatInfo } from "./quietNative";

export const OPEN_FAILED = "Could not open that file.";
export const SAVE_FAILED = "Could not save the diagram.";
export const DOCUMENT_EXTENSION = ".tqorvane";

/** What the flows read from the editor. */
export interface FileSnapshot {
  document: DiagramDocument;
  fileName: string;
  path: string | null;
}

/** The editor's side: read at each use, so the host may change its members between renders. */
export interface FileFlowHost {
  current(): FileSnapshot;
  /**
   * Puts a document in edit (asking first unless `alreadyAsked`); false when
   * the question was declined. `st` is the status of the file it was read from.
   */
  loadIntoEditor(
    doc: DiagramDocument,
    name: string,
    path: string | null,
    opened: boolean,
    alreadyAsked?: boolean,
    st?: StatInfo | null,
  ): Promise<boolean>;
  setFile(fileName: string, path: string | null): void;
  markClean(): void;
  setStatus(text: string): void;
  setRecentFiles(list: RecentFile[]): void;
  /** The recent files as the frame holds them, newest first. */
  recentFiles(): readonly RecentFile[];
  /** The unsaved-changes question: true when the caller may go on. */
  confirmLeave(): Promise<boolean>;
  /** Tells the external-change watcher that editor and file agree, with the status of the file written when known. */
  synced(path: string | null, st?: StatInfo | null): void;
  /** Hands bytes to the user as a download (plain web page). */
  download(name: string, bytes: Uint8Array, mimeType: string): void;
  /** The page's file picker (plain web page): the first picked file, or null. */
  pickPageFile(): Promise<File | null>;
}

/** The message a failure shows: its own for an error raised in the page, else the flow's sentence. */
function failureText(e: unknown, fallback: string): string {
  return e instanceof Error && e.message ? e.message : fallback;
}

/**
 * The file's bytes with the status of the file they came from: the status is
 * taken first and the read takes only a file of that status, so that a
 * version put in place while the document is read or loaded is not taken for
 * it. A version that lands between the two is read afresh, once.
 */
export async function readWithStatus(path: string): Promise<{ bytes: Uint8Array; st: StatInfo | null }> {
  for (let attempt = 0; ; attempt++) {
    const st = await statFile(path);
    try {
      return { bytes: await readFileBytes(path, st ? fileStat(st) : undefined), st };
    } catch (e) {
      if (attempt > 0 || !changedBeforeRead(e)) throw e;
    }
  }
}

/** The name the save dialog proposes: the file name with its last extension made ".tqorvane". */
export function defaultSaveName(fileName: string): string {
  if (fileName.endsWith(DOCUMENT_EXTENSION)) return fileName;
  return fileName.replace(/\.[^.]+$/, "") + DOCUMENT_EXTENSION;
}

/** The page's file picker: an input that is never added to the page. */
export function pickFileInPage(accept = ".tqorvane,application/json"): Promise<File | null> {
  return new Promise((resolve) => {
    const input = document.createElement("input");
    input.type = "file";
    input.accept = accept;
    input.addEventListener("change", () => resolve(input.files && input.files.length > 0 ? input.files[0] : null), { once: true });
    input.addEventListener("cancel", () => resolve(null), { once: true });
    input.click();
  });
}

export function makeFileFlows(host: FileFlowHost) {
  async function openPath(path: string): Promise<void> {
    if (!(await host.confirmLeave())) return;
    try {
      // The read would put the file right as well; asking first tells the
      // user that it happened.
      const repaired = await repairUnfinishedSave(path);
      const { bytes, st } = await readWithStatus(path);
      const doc = await loadDocumentBytes(bytes);
      await host.loadIntoEditor(doc, baseName(path), path, true, true, st);
      if (repaired) host.setStatus("Opened " + baseName(path) + " as it was before a save that did not finish.");
      host.setRecentFiles(await addRecentFile(path));
    } catch (e) {
      host.setStatus(failureText(e, OPEN_FAILED));
    }
  }

  async function openInPage(): Promise<void> {
    let file: File | null;
    let bytes: Uint8Array;
    try {
      file = await host.pickPageFile();
      if (!file) return;
      bytes = new Uint8Array(await file.arrayBuffer());
    } catch {
      return;
    }
    if (!(await host.confirmLeave())) return;
    try {
      const doc = await loadDocumentBytes(bytes);
      await host.loadIntoEditor(doc, file.name, null, true, true);
    } catch (e) {
      host.setStatus(failureText(e, OPEN_FAILED));
    }
  }

  async function openDiagram(): Promise<void> {
    if (!isNativeHost()) return openInPage();
    let path: string | null;
    try {
      path = await pickDiagramToOpen(dialogFolder(host.current().path, host.recentFiles()));
    } catch {
      return;
    }
    if (path !== null) await openPath(path);
  }

  /**
   * Saves the document in edit (to its path, or after asking for one); true
   * when it was written or downloaded. Edits made while the save is under way
   * stay unsaved: the mark is cleared only when the document is still the one
   * written.
   */
  async function saveDiagram(saveAs: boolean): Promise<boolean> {
    const { document: doc, fileName, path: startPath } = host.current();
    const native = isNativeHost();
    let path = startPath;
    try {
      if (saveAs || path === null || !native) {
        const name = defaultSaveName(fileName);
        if (!native) {
          const bytes = await saveDocumentBytes(doc);
          host.download(name, bytes, DOCUMENT_MIMETYPE);
          if (host.current().document === doc) host.markClean();
          host.setStatus("Saved " + name);
          return true;
        }
        path = await pickSavePath(pathInFolder(dialogFolder(startPath, host.recentFiles()), name), "tqorvane");
        if (path === null) return false;
      }
      const bytes = await saveDocumentBytes(doc);
      // The baseline is the file this save wrote: another put at the path
      // just after it is a change made outside.
      const written = statInfo(await writeFileBytes(path, bytes));
      host.setFile(baseName(path), path);
      host.synced(path, written);
      if (host.current().document === doc) host.markClean();
    } catch (e) {
      host.setStatus(failureText(e, SAVE_FAILED));
      return false;
    }
    // The file is written: the recent list is a convenience whose failure
    // neither reports the save as failed nor holds back a close waiting on it.
    try {
      host.setRecentFiles(await addRecentFile(path));
    } catch {
      // The list stays as it was.
    }
    host.setStatus("Saved " + baseName(path));
    return true;
  }

  return { openPath, openDiagram, saveDiagram };
}

export type FileFlows = ReturnType<typeof makeFileFlows>;
