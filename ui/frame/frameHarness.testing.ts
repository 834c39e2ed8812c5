// A frame for unit tests: the real editor over a plain store, the real
// new-document flows, and recorders for the actions that reach files,
// export, dialogs and the appearance.
import { vi } from "vitest";
import { History } from "../model/history";
import { initialWorkingState, makeEditor } from "../editor/workingState";
import type { WorkingState } from "../editor/workingState";
import { makeDocumentFlows } from "../files/documentFlows";
import type { FrameActions } from "./frameActions";

export interface FrameHarness {
  actions: FrameActions;
  get: () => WorkingState;
  /** Recorded calls of the recorded actions: their path and arguments. */
  calls: Array<[string, ...unknown[]]>;
  status: () => string;
  /**
   * Runs `fn` and answers every action it started, in order: the editor's
   * commands (called through, so they still act) and the recorded actions.
   */
  trace: (fn: () => void) => Array<[string, ...unknown[]]>;
}

export function frameHarness(confirmLeave: () => Promise<boolean> = async () => true): FrameHarness {
  let state: WorkingState = initialWorkingState();
  const get = () => state;
  const editor = makeEditor(
    get,
    (patch) => {
      state = { ...state, ...patch };
    },
    new History(),
  );
  const calls: Array<[string, ...unknown[]]> = [];
  let status = "";
  const record =
    <R>(name: string, answer: R) =>
    (...args: unknown[]) => {
      calls.push([name, ...args]);
      return answer;
    };
  const flows = makeDocumentFlows({
    editor,
    get,
    confirmLeave,
    setStatus: (text) => {
      status = text;
    },
    setRecentFiles: record("setRecentFiles", undefined),
    recentFiles: () => [],
    synced: record("synced", undefined),
  });
  const actions: FrameActions = {
    editor,
    flows: {
      ...flows,
      newDiagram: (...args: []) => {
        calls.push(["flows.newDiagram"]);
        return flows.newDiagram(...args);
      },
      openPath: record("flows.openPath", Promise.resolve()),
      openDiagram: record("flows.openDiagram", Promise.resolve()),
      saveDiagram: record("flows.saveDiagram", Promise.resolve(true)) as (saveAs: boolean) => Promise<boolean>,
    },
    exports: {
      exportPage: record("exports.exportPage", Promise.resolve()),
      printPage: record("exports.printPage", Promise.resolve()),
    },
    dialogs: {
      openTemplates: record("dialogs.openTemplates", undefined),
      openRecent: record("dialogs.openRecent", undefined),
      openTips: record("dialogs.openTips", undefined),
      openAccount: record("dialogs.openAccount", undefined),
      openAbout: record("dialogs.openAbout", undefined),
    },
    setAppearance: record("setAppearance", undefined),
    setPalette: record("setPalette", undefined),
  };
  const trace = (fn: () => void) => {
    const traced: Array<[string, ...unknown[]]> = [];
    const methods = editor as unknown as Record<string, (...args: unknown[]) => unknown>;
    const spies = Object.keys(methods)
      .filter((k) => typeof methods[k] === "function")
      .map((k) => {
        const original = methods[k];
        return vi.spyOn(methods, k).mockImplementation((...args: unknown[]) => {
          traced.push([`editor.${k}`, ...args]);
          return original(...args);
        });
      });
    const mark = calls.length;
    try {
      fn();
    } finally {
      for (const s of spies) s.mockRestore();
    }
    return [...traced, ...calls.slice(mark).filter(([name]) => name !== "synced")];
  };
  return { actions, get, calls, status: () => status, trace };
}
