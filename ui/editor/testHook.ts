// A small window hook for the end-to-end tests and the benchmark, present only
// when the page is opened with the query parameter "tqtest". It loads a
// document as if read from a file, reports the working state, and runs menu
// commands as if chosen in the native menu.
import type { DiagramDocument } from "../model/document";
import type { History } from "../model/history";
import { setDrawAllObjects } from "./drawAllSwitch";
import type { Editor, WorkingState } from "./workingState";

export interface TestHook {
  load: (doc: DiagramDocument) => void;
  state: () => WorkingState;
  /** Runs a menu item identifier as if chosen in the native menu. */
  menu: (id: string) => void;
  canUndo: () => boolean;
  canRedo: () => boolean;
  /** True: the canvas draws every object of the page, in view or not; false (the default): only those near the view. */
  drawAll: (on: boolean) => void;
}

export function testHookEnabled(): boolean {
  try {
    return typeof window !== "undefined" && new URLSearchParams(window.location.search).has("tqtest");
  } catch {
    return false;
  }
}

/** Installs the hook when enabled; returns the action that removes it. */
export function installTestHook(get: () => WorkingState, editor: Editor, history: History, menu: (id: string) => void): () => void {
  if (!testHookEnabled()) return () => {};
  const hook: TestHook = {
    load: (doc) => editor.loadIntoEditor(doc, { fileName: "Test.tqorvane", path: null, fromFile: true }),
    state: get,
    menu,
    canUndo: () => history.canUndo(),
    canRedo: () => history.canRedo(),
    drawAll: (on) => setDrawAllObjects(on),
  };
  const w = window as unknown as { __tqTest?: TestHook };
  w.__tqTest = hook;
  return () => {
    if (w.__tqTest === hook) delete w.__tqTest;
    setDrawAllObjects(false);
  };
}
