// The page's side of the host's updater: the check, the download and
// install with its progress, and the install sequence of the update prompt.
import { invoke } from "../../host/bridge";
import { loadEventClient } from "../../host/events";
import { restartApp } from "../../host/process";

/** A newer version found by the check, kept until it is installed or dismissed. */
export interface PendingUpdate {
  version: string;
  /** Release notes; may be empty. */
  notes: string;
  /** The handle the install operation takes. */
  id: number;
}

/** Progress of a download: its start, each received piece, its end. */
export type DownloadEvent =
  | { event: "Started"; contentLength: number | null }
  | { event: "Progress"; chunkLength: number }
  | { event: "Finished" };

interface CheckAnswer {
  id: number;
  version: string;
  notes?: string;
}

/** Asks the host's updater for a newer version: the update, or null when the running one is the newest. */
export async function checkForUpdate(): Promise<PendingUpdate | null> {
  const answer = await invoke<CheckAnswer | null>("plugin:updater|check");
  if (!answer || typeof answer !== "object" || typeof answer.version !== "string") return null;
  return { version: answer.version, notes: typeof answer.notes === "string" ? answer.notes : "", id: answer.id };
}

let progressChannels = 0;

/**
 * Downloads, verifies and installs the update; `onEvent` hears the download's
 * progress. Completes once the update is installed; rejects with the
 * updater's text when the download, the signature check or the installation fails.
 */
export async function downloadAndInstall(update: PendingUpdate, onEvent: (event: DownloadEvent) => void): Promise<void> {
  const channel = `updater-progress-${++progressChannels}-${Math.random().toString(36).slice(2)}`;
  const events = await loadEventClient();
  const release = await events.listen<DownloadEvent>(channel, (e) => onEvent(e.payload));
  try {
    await invoke<null>("plugin:updater|download_and_install", { id: update.id, progress: channel });
  } finally {
    release();
  }
}

/** What the install sequence reports to the prompt. */
export type InstallStep = "Downloading…" | "Installing…" | "Restarting…";

/**
 * The prompt's install sequence: download and install with progress, then
 * ask `onBeforeRelaunch`, then restart. Answers false when the restart was
 * refused (the update stays installed); throws what failed.
 */
export async function installAndRestart(
  update: PendingUpdate,
  onStep: (step: InstallStep) => void,
  onBeforeRelaunch: () => Promise<boolean>,
): Promise<boolean> {
  await downloadAndInstall(update, (e) => onStep(e.event === "Finished" ? "Installing…" : "Downloading…"));
  onStep("Restarting…");
  if (!(await onBeforeRelaunch())) return false;
  await restartApp();
  return true;
}
