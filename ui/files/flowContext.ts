// What the document flows act on: the editor's working state and the frame's
// status line and recent list, as the frame hands them over.
import type { Editor, WorkingState } from "../editor/workingState";
import type { RecentFile } from "../host/files";
import type { StatInfo } from "./quietNative";

/** What the flows act on: the editor's working state and the frame's status line and recent list. */
export interface FlowContext {
  editor: Editor;
  /** The working state as it stands now (not as of the last render). */
  get: () => WorkingState;
  /** The unsaved-changes question: true when the caller may replace the document. */
  confirmLeave: () => Promise<boolean>;
  setStatus: (text: string) => void;
  setRecentFiles: (files: RecentFile[]) => void;
  /** The recent files as the frame holds them now, newest first. */
  recentFiles: () => readonly RecentFile[];
  /**
   * Tells the external-change watcher that the file at the path (or none) is
   * what the editor holds, with the status of the file written when known.
   */
  synced: (path: string | null, st?: StatInfo | null) => void;
  /** Hands bytes to the user as a download (plain web page); `downloadBlob` unless given. */
  download?: (name: string, bytes: Uint8Array, mimeType: string) => void;
  /** The page's file picker (plain web page); `pickFileInPage` unless given. */
  pickPageFile?: () => Promise<File | null>;
}
