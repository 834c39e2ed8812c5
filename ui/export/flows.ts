// The export and print flows that the frame starts from the File menu: they
// take the document, page and file name current when they start, make the
// bytes, ask where to put them, write them, and report in the status line.
import { baseName, pathInFolder } from "../host/paths";
import { isNativeHost } from "../host/bridge";
import { pickSavePath } from "../host/dialogs";
import { writeFileBytes } from "../host/files";
import type { DiagramDocument, Page } from "../model/document";
import { exportProgress } from "./exportProgress";
import type { ExportStep, ProgressLine } from "./exportProgress";
import { documentToPdf } from "./pdf";
import { pageToPng } from "./png";
import { printSvg } from "./print";
import { pageToSvg } from "./svg";
import { utf8Bytes } from "./utf8";

export type ExportFormat = "png" | "svg" | "pdf";

export const EXPORT_FAILED = "Could not export.";
export const PRINT_FAILED = "Could not print.";

const MEDIA_TYPES: Readonly<Record<ExportFormat, string>> = {
  png: "image/png",
  svg: "image/svg+xml",
  pdf: "application/pdf",
};

/** What an export reads, taken when it starts. */
export interface ExportSource {
  document: DiagramDocument;
  page: Page;
  fileName: string;
  /** The folder the save dialog starts in; none: the shell's choice. */
  folder?: string | null;
}

/** The shell's save dialog and file writing. */
export interface ExportHost {
  pickSavePath(defaultPath: string, format: ExportFormat): Promise<string | null>;
  writeFileBytes(path: string, bytes: Uint8Array): Promise<unknown>;
  baseName(path: string): string;
}

export interface ExportServices {
  /** The shell, or null in a web page, where the export downloads instead. */
  host: ExportHost | null;
  download(name: string, bytes: Uint8Array, mimeType: string): void;
  setStatus(text: string): void;
  /** A line of the status line for the export's progress, shown in place of its text while it lasts. */
  progressLine?(): ProgressLine;
}

/** The file name with a final ".tqorvane" removed (any letter case), or "Diagram", then the format's extension. */
export function suggestedExportName(fileName: string, format: ExportFormat): string {
  const stem = fileName.replace(/\.tqorvane$/i, "");
  return `${stem === "" ? "Diagram" : stem}.${format}`;
}

/** The export's bytes: the page alone, uncropped, with a padding of 32. `step` hears how far it got. */
export async function exportBytes(format: ExportFormat, source: ExportSource, step: ExportStep = () => {}): Promise<Uint8Array> {
  switch (format) {
    case "svg":
      return utf8Bytes(pageToSvg(source.page));
    case "png":
      return pageToPng(source.page, step);
    case "pdf":
      return documentToPdf(source.document, source.page, step);
  }
}

/**
 * The status text of a failure: its own message when it carries one; a plain
 * text answered by the shell or the dialog gives the flow's sentence.
 */
export function failureText(error: unknown, fallback: string): string {
  return error instanceof Error && error.message !== "" ? error.message : fallback;
}

/**
 * Exports the page: bytes first, then the save dialog, then the write.
 * Cancelling changes nothing. While the bytes take more than a second, the
 * status line shows how far they got.
 */
export async function exportPage(format: ExportFormat, source: ExportSource, services: ExportServices): Promise<void> {
  const name = suggestedExportName(source.fileName, format);
  try {
    const progress = exportProgress(name, services.progressLine?.() ?? null);
    let bytes: Uint8Array;
    try {
      bytes = await exportBytes(format, source, progress.step);
    } finally {
      progress.end();
    }
    const host = services.host;
    if (host === null) {
      services.download(name, bytes, MEDIA_TYPES[format]);
      services.setStatus(`Exported ${name}`);
      return;
    }
    const path = await host.pickSavePath(pathInFolder(source.folder ?? null, name), format);
    if (path === null) return;
    await host.writeFileBytes(path, bytes);
    services.setStatus(`Exported ${host.baseName(path)}`);
  } catch (e) {
    services.setStatus(failureText(e, EXPORT_FAILED));
  }
}

/** Prints the page cropped to its content with a padding of 40; success sets no status. */
export async function printPage(page: Page, setStatus: (text: string) => void, print: (svg: string) => Promise<void> = printSvg): Promise<void> {
  try {
    await print(pageToSvg(page, { cropToContent: true, padding: 40 }));
  } catch (e) {
    setStatus(failureText(e, PRINT_FAILED));
  }
}

/** The desktop host's save dialog and file writing. */
export const nativeExportHost: ExportHost = { pickSavePath, writeFileBytes, baseName };

/**
 * The frame's export and print actions: each reads the editor's document,
 * page and file name when it starts; exports go through the host's save
 * dialog, or download in a web page.
 */
export function createExportFlows(
  current: () => ExportSource,
  setStatus: (text: string) => void,
  download: ExportServices["download"],
  progressLine?: ExportServices["progressLine"],
): { exportPage(format: ExportFormat): Promise<void>; printPage(): Promise<void> } {
  return {
    exportPage: (format) => exportPage(format, current(), { host: isNativeHost() ? nativeExportHost : null, download, setStatus, progressLine }),
    printPage: () => {
      // Printing to a file proposes the document's name as a PDF, where an export would go.
      const source = current();
      const pdfPath = pathInFolder(source.folder ?? null, suggestedExportName(source.fileName, "pdf"));
      return printPage(source.page, setStatus, (svg) => printSvg(svg, window, pdfPath));
    },
  };
}
