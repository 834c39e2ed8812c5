// The unsaved-changes guard: the question that every action that would throw
// away unsaved changes awaits (confirmLeave), the mirroring of the unsaved
// state to the shell, the window's close request and the shell's held-back
// quit. React-free, so that its decisions can be driven directly; the frame
// uses it through useExitGuard.
import { allowAppExit, permitExit, setDocumentDirty } from "../host/process";
import { isNativeHost } from "../host/bridge";
import { loadWindowClient } from "../host/window";
import { subscribe } from "../host/events";
import type { CloseRequestedEvent } from "../host/windowClient";

export type UnsavedAnswer = "save" | "dont-save" | "cancel";

/** The guard's inputs, always read as they stand when asked. */
export interface GuardInputs {
  dirty: boolean;
  /** The document's file name. */
  name: string;
  /** Saves the document in place; true when it was saved. */
  save: () => Promise<boolean>;
  /** Work that must finish before the application ends (removing the open-file marker); failures are ignored. */
  beforeExit?: () => Promise<void>;
}

/** The question on screen: the name it shows and how its answer is delivered. */
export interface PendingQuestion {
  name: string;
  answer: (answer: UnsavedAnswer) => void;
}

/** The name the question shows: trimmed, its last path component, "Untitled" when blank. */
export function documentDisplayName(name: string | null | undefined): string {
  const trimmed = (name ?? "").trim();
  if (trimmed === "") return "Untitled";
  const cut = Math.max(trimmed.lastIndexOf("/"), trimmed.lastIndexOf("\\"));
  const last = trimmed.slice(cut + 1);
  return last === "" ? trimmed : last;
}

export function unsavedQuestion(name: string | null | undefined): string {
  return `Do you want to save changes to ${documentDisplayName(name)}?`;
}

export interface ExitGuard {
  /** True when the caller may go on: nothing to lose, Don't Save, or a successful Save. */
  confirmLeave: () => Promise<boolean>;
  /** Sends the unsaved state to the shell, without waiting; failures are ignored. */
  mirrorDirty: (dirty: boolean) => void;
  /** The handler of the window's close request. */
  onCloseRequested: (event: CloseRequestedEvent) => Promise<void>;
  /** The handler of the shell's held-back quit. */
  onExitRequested: () => Promise<void>;
  /** In the desktop host, subscribes to the close request and the held-back quit; answers the release. */
  start: () => () => void;
}

/**
 * Makes the guard. `show` is told the question to display, or null when none
 * is shown. Only one question is shown at a time: a new one takes the place
 * of an earlier one, whose asker is answered as if Cancel had been chosen, so
 * that no asker waits for ever.
 */
export function createExitGuard(inputs: () => GuardInputs, show: (question: PendingQuestion | null) => void): ExitGuard {
  let pending: { question: PendingQuestion; settle: (answer: UnsavedAnswer) => void } | null = null;
  let closing = false;

  const ask = (name: string): Promise<UnsavedAnswer> =>
    new Promise((resolve) => {
      const earlier = pending;
      const entry = {
        question: {
          name: documentDisplayName(name),
          answer: (answer: UnsavedAnswer) => {
            if (pending !== entry) return;
            // The dialog goes first, then the answer is delivered.
            pending = null;
            show(null);
            resolve(answer);
          },
        },
        settle: resolve,
      };
      pending = entry;
      show(entry.question);
      earlier?.settle("cancel");
    });

  const confirmLeave = async (): Promise<boolean> => {
    const { dirty, name } = inputs();
    if (!dirty) return true;
    const answer = await ask(name);
    if (answer === "cancel") return false;
    if (answer === "dont-save") return true;
    try {
      return (await inputs().save()) === true;
    } catch {
      return false;
    }
  };

  const runBeforeExit = async () => {
    try {
      await inputs().beforeExit?.();
    } catch {
      // Leaving is never held back by this.
    }
  };

  const mirrorDirty = (dirty: boolean) => {
    void setDocumentDirty(dirty);
  };

  const onCloseRequested = async (event: CloseRequestedEvent) => {
    if (closing) return;
    event.preventDefault();
    if (!(await confirmLeave())) return;
    closing = true;
    await runBeforeExit();
    try {
      await permitExit();
      const client = await loadWindowClient();
      await client.currentWindow().destroy();
    } catch {
      // The window stays open; the next close request passes without a question.
    }
  };

  const onExitRequested = async () => {
    if (!(await confirmLeave())) return;
    await runBeforeExit();
    try {
      await allowAppExit();
    } catch {
      // The application keeps running.
    }
  };

  const start = () => {
    if (!isNativeHost()) return () => {};
    let gone = false;
    let releaseClose: (() => void) | null = null;
    loadWindowClient()
      .then((client) => client.currentWindow().onCloseRequested(onCloseRequested))
      .then(
        (unlisten) => {
          if (gone) unlisten();
          else releaseClose = unlisten;
        },
        () => {
          // Without the subscription the window closes as the shell decides.
        },
      );
    const releaseExit = subscribe<unknown>("app-exit-requested", () => {
      void onExitRequested();
    });
    return () => {
      gone = true;
      releaseExit();
      releaseClose?.();
      releaseClose = null;
    };
  };

  return { confirmLeave, mirrorDirty, onCloseRequested, onExitRequested, start };
}
