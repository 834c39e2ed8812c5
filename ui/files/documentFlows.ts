// The document flows of the editor: new, from a template, open and save. The
// frame makes one set per page (makeDocumentFlows) and routes the File menu,
// the title-bar buttons, the shortcuts, Open Recent and the shell's open-file
// requests to it; the unsaved-changes guard uses saveDiagram as its "Save".
import type { DiagramDocument } from "../model/document";
import type { RecentFile } from "../frame/native";
import type { Editor, WorkingState } from "../editor/workingState";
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
  /** Tells the external-change watcher that the file at the path (or none) is what the editor holds. */
  synced: (path: string | null) => void;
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
  return {
    loadIntoEditor,
    newDiagram,
    startFromTemplate,
    // Opening and saving files are not wired yet: they do nothing visible.
    openPath: async () => {},
    openDiagram: async () => {},
    saveDiagram: async () => false,
  };
}
