// The document flows of the editor: new, from a template, open and save. The
// frame makes one set per page (makeDocumentFlows) and routes the File menu,
// the title-bar buttons, the shortcuts, Open Recent and the shell's open-file
// requests to it; the unsaved-changes guard uses saveDiagram as its "Save".
import type { DiagramDocument } from "../model/document";
import type { RecentFile } from "../frame/native";
import type { Editor, WorkingState } from "../editor/workingState";
import { downloadBlob } from "../frame/downloadBlob";
import { makeFileFlows, pickFileInPage } from "./fileFlows";
import { newDocumentFlows } from "./newDocument";
import type { DocumentTemplate } from "./newDocument";

/** What the flows act on: the editor's working state and the frame's status line and recent list. */
export interface FlowContext {
  editor: Editor;
  /** The working state as it stands now (not as of the last render). */
  get: () => WorkingState;
  /** The unsaved-changes question: true when the caller may replace the document. */
  confirmLeave: () => Promise<boolean>;
  setStatus: (text: string) => void;
  setRecentFiles: (files: RecentFile[]) => void;
  /** The recent files as the frame holds them now, newest first. */
  recentFiles: () => readonly RecentFile[];
  /** Tells the external-change watcher that the file at the path (or none) is what the editor holds. */
  synced: (path: string | null) => void;
  /** Hands bytes to the user as a download (plain web page); `downloadBlob` unless given. */
  download?: (name: string, bytes: Uint8Array, mimeType: string) => void;
  /** The page's file picker (plain web page); `pickFileInPage` unless given. */
  pickPageFile?: () => Promise<File | null>;
}

export interface DocumentFlows {
  /**
   * Puts a document in edit: asks the unsaved-changes question first unless
   * `alreadyAsked`; false when the user declined it, true once loaded.
   */
  loadIntoEditor(doc: DiagramDocument, name: string, path: string | null, opened: boolean, alreadyAsked?: boolean): Promise<boolean>;
  /** A new empty document "Untitled.tqorvane"; false when the question was declined. */
  newDiagram(): Promise<boolean>;
  /** A new document built from the template; false when the question was declined. */
  startFromTemplate(template: DocumentTemplate): Promise<boolean>;
  /** Opens the file at the path (desktop host). */
  openPath(path: string): Promise<void>;
  /** Lets the user choose a file and opens it. */
  openDiagram(): Promise<void>;
  /** Saves in place, or under a new name with saveAs; true when the document was written or downloaded. */
  saveDiagram(saveAs: boolean): Promise<boolean>;
}

export function makeDocumentFlows(ctx: FlowContext): DocumentFlows {
  const { loadIntoEditor, newDiagram, startFromTemplate } = newDocumentFlows(ctx);
  const { openPath, openDiagram, saveDiagram } = makeFileFlows({
    current: () => ctx.get(),
    loadIntoEditor,
    setFile: (name, path) => ctx.editor.setFile(name, path),
    markClean: () => ctx.editor.markClean(),
    setStatus: ctx.setStatus,
    setRecentFiles: ctx.setRecentFiles,
    recentFiles: ctx.recentFiles,
    confirmLeave: ctx.confirmLeave,
    synced: ctx.synced,
    download: ctx.download ?? downloadBlob,
    pickPageFile: ctx.pickPageFile ?? (() => pickFileInPage()),
  });
  return { loadIntoEditor, newDiagram, startFromTemplate, openPath, openDiagram, saveDiagram };
}
