// The update prompt: once per page load, inside the desktop host, asks the
// updater for a newer version and offers it in a modal dialog. "Install
// update" downloads, verifies and installs it, then asks `onBeforeRelaunch`
// (the unsaved-changes question) before restarting into it.

import { useEffect, useState } from "react";
import { isNativeHost } from "../../host/bridge";
import { describeError } from "./describeError";
import { UpdateDialog } from "./UpdateDialog";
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
    <UpdateDialog
      version={update.version}
      notes={update.notes}
      installing={installing}
      progress={progress}
      error={error}
      onInstall={() => void install()}
      onLater={() => setUpdate(null)}
    />
  );
}
