// The update prompt: once per page load, inside the desktop host, asks the
// updater for a newer version and offers it in a modal dialog. "Install
// update" downloads, verifies and installs it, then asks `onBeforeRelaunch`
// (the unsaved-changes question) before restarting into it.

import { useEffect, useId, useState } from "react";
import "../../assets/updatePrompt.css";
import { DialogShell } from "../dialogs/DialogShell";
import { PRODUCT_NAME } from "../dialogs/identity";
import { isNativeHost } from "../native";
import { describeError } from "./describeError";
import { checkForUpdate, installAndRestart, type InstallStep, type PendingUpdate } from "./updater";

export interface UpdatePromptProps {
  /** Answers true when the application may restart. */
  onBeforeRelaunch: () => Promise<boolean>;
}

export function UpdatePrompt({ onBeforeRelaunch }: UpdatePromptProps) {
  const [update, setUpdate] = useState<PendingUpdate | null>(null);
  const [installing, setInstalling] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [progress, setProgress] = useState<InstallStep | null>(null);
  const headingId = useId();

  useEffect(() => {
    if (!isNativeHost()) return;
    let shown = true;
    checkForUpdate().then(
      (found) => {
        if (found && shown) setUpdate(found);
      },
      () => {
        // No network, an unreadable feed, a bad endpoint: nothing to offer.
      },
    );
    return () => {
      shown = false;
    };
  }, []);

  if (!update) return null;

  const install = async () => {
    setInstalling(true);
    setError(null);
    try {
      const restarting = await installAndRestart(update, setProgress, onBeforeRelaunch);
      if (!restarting) {
        setInstalling(false);
        setProgress(null);
      }
    } catch (e) {
      setInstalling(false);
      setProgress(null);
      setError(describeError(e));
      console.error("Update install failed:", e);
    }
  };

  return (
    <DialogShell labelledBy={headingId} className="update-dialog">
      <h2 id={headingId}>Update available</h2>
      <p>
        {PRODUCT_NAME} {update.version} is ready to install.
      </p>
      {update.notes !== "" && <p className="update-notes">{update.notes}</p>}
      {progress && <p className="update-progress">{progress}</p>}
      {error && <p className="update-error">{error}</p>}
      <div className="update-actions">
        <button type="button" className="primary-btn" disabled={installing} onClick={() => void install()}>
          {installing ? "Installing…" : "Install update"}
        </button>
        {!installing && (
          <button type="button" className="text-btn" onClick={() => setUpdate(null)}>
            Later
          </button>
        )}
      </div>
    </DialogShell>
  );
}
