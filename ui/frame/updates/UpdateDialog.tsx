// The update prompt's dialog as drawn: the version, its notes, the progress
// and error texts, and "Install update" with "Later". It has no close box and
// ignores Escape and clicks on the backdrop.

import { useId } from "react";
import "../../assets/updatePrompt.css";
import { DialogShell } from "../dialogs/DialogShell";
import { PRODUCT_NAME } from "../dialogs/identity";

export interface UpdateDialogProps {
  version: string;
  /** Release notes; no paragraph when empty. */
  notes: string;
  installing: boolean;
  progress: string | null;
  error: string | null;
  onInstall: () => void;
  onLater: () => void;
}

export function UpdateDialog({ version, notes, installing, progress, error, onInstall, onLater }: UpdateDialogProps) {
  const headingId = useId();
  return (
    <DialogShell labelledBy={headingId} className="update-dialog">
      <h2 id={headingId}>Update available</h2>
      <p>{`${PRODUCT_NAME} ${version} is ready to install.`}</p>
      {notes !== "" && <p className="update-notes">{notes}</p>}
      {progress && <p className="update-progress">{progress}</p>}
      {error && <p className="update-error">{error}</p>}
      <div className="update-actions">
        <button type="button" className="primary-btn" disabled={installing} onClick={onInstall}>
          {installing ? "Installing…" : "Install update"}
        </button>
        {!installing && (
          <button type="button" className="text-btn" onClick={onLater}>
            Later
          </button>
        )}
      </div>
    </DialogShell>
  );
}
