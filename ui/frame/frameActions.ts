// Everything a menu choice, a shortcut or a title-bar button can start: the
// editor's commands, the document flows, export and print, the frame's
// dialogs and the appearance and palette setters. The frame builds one
// FrameActions per page; menuCommands.ts and shortcuts.ts route to it.
import type { Editor } from "../editor/workingState";
import type { DocumentFlows } from "../files/documentFlows";
import type { ExportFormat } from "../export/flows";
import type { Appearance, PaletteId } from "./appearance";

export type { ExportFormat };

/** Export and print of the current page. */
export interface ExportFlows {
  exportPage(format: ExportFormat): Promise<void>;
  printPage(): Promise<void>;
}

/** The frame's dialogs that menu items open. */
export interface FrameDialogs {
  openTemplates(): void;
  /** Open Recent, with the recent list the frame holds (not requested again). */
  openRecent(): void;
  /** The tips, from the first tip. */
  openTips(): void;
  openAccount(): void;
  openAbout(): void;
}

export interface FrameActions {
  editor: Editor;
  flows: DocumentFlows;
  exports: ExportFlows;
  dialogs: FrameDialogs;
  setAppearance(appearance: Appearance): void;
  setPalette(id: PaletteId): void;
}
