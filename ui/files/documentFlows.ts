// The document flows of the editor: new, from a template, open and save. The
// frame makes one set per page (makeDocumentFlows) and routes the File menu,
// the title-bar buttons, the shortcuts, Open Recent and the shell's open-file
// requests to it; the unsaved-changes guard uses saveDiagram as its "Save".
import type { DiagramDocument } from "../model/document";
import { downloadBlob } from "../host/downloadBlob";
import { makeFileFlows, pickFileInPage } from "./fileFlows";
import { newDocumentFlows } from "./newDocument";
import type { DocumentTemplate } from "./newDocument";
import type { FlowContext } from "./flowContext";
import type { StatInfo } from "./quietNative";

export interface DocumentFlows {
  /**
   * Puts a document in edit: asks the unsaved-changes question first unless
   * `alreadyAsked`; false when the user declined it, true once loaded.
   */
  loadIntoEditor(
    doc: DiagramDocument,
    name: string,
    path: string | null,
    opened: boolean,
    alreadyAsked?: boolean,
    st?: StatInfo | null,
  ): Promise<boolean>;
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
