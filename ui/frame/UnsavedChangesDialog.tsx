// The unsaved-changes question: Save, Don't Save or Cancel. Only a button
// answers it; the backdrop and Escape do nothing.
import { DialogShell } from "./dialogs/DialogShell";
import { unsavedQuestion } from "./exitGuard";
import type { UnsavedAnswer } from "./exitGuard";

export interface UnsavedChangesDialogProps {
  name: string;
  onChoose: (answer: UnsavedAnswer) => void;
}

export function UnsavedChangesDialog({ name, onChoose }: UnsavedChangesDialogProps) {
  return (
    <DialogShell
      className="unsaved-dialog"
      backdropClassName="unsaved-backdrop"
      role="alertdialog"
      labelledBy="unsaved-title"
      describedBy="unsaved-copy"
    >
      <h2 id="unsaved-title">Unsaved changes</h2>
      <p id="unsaved-copy">{unsavedQuestion(name)}</p>
      <div className="unsaved-actions">
        <button type="button" className="primary-btn" data-autofocus onClick={() => onChoose("save")}>
          Save
        </button>
        <button type="button" className="text-btn" onClick={() => onChoose("dont-save")}>
          Don't Save
        </button>
        <button type="button" className="text-btn" onClick={() => onChoose("cancel")}>
          Cancel
        </button>
      </div>
    </DialogShell>
  );
}
