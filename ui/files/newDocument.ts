// Replacing the document in edit: the one load step every flow ends in, and
// the two flows that start a document without a file (new, from a template).
import { createDocument } from "../model/document";
import type { DiagramDocument } from "../model/document";
import { UNTITLED_FILE_NAME } from "../editor/workingState";
import type { FlowContext } from "./flowContext";
import type { StatInfo } from "./quietNative";

/** A template as the template dialog offers it: its name and the builder of a fresh document. */
export interface DocumentTemplate {
  name: string;
  build: () => DiagramDocument;
}

export function newDocumentFlows(ctx: FlowContext) {
  const loadIntoEditor = async (
    doc: DiagramDocument,
    name: string,
    path: string | null,
    opened: boolean,
    alreadyAsked = false,
    st: StatInfo | null = null,
  ): Promise<boolean> => {
    if (!alreadyAsked && !(await ctx.confirmLeave())) return false;
    ctx.editor.loadIntoEditor(doc, { fileName: name, path, fromFile: opened });
    // The status of the file read when known, not of what the path names now.
    ctx.synced(path, st);
    ctx.setStatus(`${opened ? "Opened" : "Started"} ${name}`);
    return true;
  };

  const newDiagram = (): Promise<boolean> => loadIntoEditor(createDocument(), UNTITLED_FILE_NAME, null, false);

  const startFromTemplate = (template: DocumentTemplate): Promise<boolean> =>
    loadIntoEditor(template.build(), `${template.name}.tqorvane`, null, false);

  return { loadIntoEditor, newDiagram, startFromTemplate };
}
