import { useId } from "react";
import type { RecentFile } from "../../host/files";
import { DialogShell } from "./DialogShell";

/** One entry of the recent-files list, as the shell keeps it. */
export type RecentFileEntry = RecentFile;

export interface RecentFilesDialogProps {
  files: readonly RecentFileEntry[];
  onOpen: (file: RecentFileEntry) => void;
  onDismiss: () => void;
}

/** The recent files, newest first: a file's name as a button with its full path beneath. */
export function RecentFilesDialog({ files, onOpen, onDismiss }: RecentFilesDialogProps) {
  const headingId = useId();
  return (
    <DialogShell className="unsaved-dialog" labelledBy={headingId} onBackdrop={() => onDismiss()}>
      <h2 id={headingId}>Open Recent</h2>
      {files.length === 0 ? (
        <p>No recent files yet.</p>
      ) : (
        <ul className="recent-dialog-list">
          {files.map((file, i) => (
            <li key={`${i}:${file.path}`}>
              <button type="button" className="text-btn" title={file.path} onClick={() => onOpen(file)}>
                {file.name}
              </button>
              <span className="recent-path">{file.path}</span>
            </li>
          ))}
        </ul>
      )}
      <div className="unsaved-actions">
        <button type="button" className="text-btn" onClick={() => onDismiss()}>
          Close
        </button>
      </div>
    </DialogShell>
  );
}
