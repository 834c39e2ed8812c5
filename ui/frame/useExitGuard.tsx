// The unsaved-changes guard as the frame holds it: one guard per frame, always
// working on the frame's current dirty flag, file name and save action.
import { useEffect, useMemo, useRef, useState } from "react";
import type { JSX } from "react";
import { createExitGuard } from "./exitGuard";
import type { GuardInputs, PendingQuestion } from "./exitGuard";
import { UnsavedChangesDialog } from "./UnsavedChangesDialog";

export interface ExitGuardView {
  /** Stable for the life of the frame. */
  confirmLeave: () => Promise<boolean>;
  /** The question's dialog while one is pending, else null. */
  dialog: JSX.Element | null;
}

export function useExitGuard(inputs: GuardInputs): ExitGuardView {
  const current = useRef(inputs);
  current.current = inputs;
  const [question, setQuestion] = useState<PendingQuestion | null>(null);
  const guard = useMemo(() => createExitGuard(() => current.current, setQuestion), []);

  // The shell's flag follows the unsaved state from the first display on.
  useEffect(() => guard.mirrorDirty(inputs.dirty), [guard, inputs.dirty]);
  useEffect(() => guard.start(), [guard]);

  const dialog = question ? <UnsavedChangesDialog name={question.name} onChoose={question.answer} /> : null;
  return { confirmLeave: guard.confirmLeave, dialog };
}
