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
import { pageToPng, PNG_CANNOT_ENCODE } from "./png";
import { RASTER_FAILURES } from "./raster";
import { printSvg } from "./print";
import { pageToSvgPaced } from "./pacedSvg";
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
      return utf8Bytes(await pageToSvgPaced(source.page));
    case "png":
      return pageToPng(source.page, step);
    case "pdf":
      return documentToPdf(source.document, source.page, step);
  }
}

/** The sentence of an export whose text or drawing surface passes what the web engine can hold. */
export function tooLargeText(format: ExportFormat): string {
  return `Could not export the diagram: it is too large for ${format.toUpperCase()}.`;
}

export const PRINT_TOO_LARGE = "Could not print the diagram: it is too large.";

/** The export's own failure sentences, shown as they stand. */
const OWN_FAILURES: ReadonlySet<string> = new Set([...RASTER_FAILURES, PNG_CANNOT_ENCODE]);

/**
 * The status text of a failure: one of the export's own sentences as it
 * stands; a drawing too large for the engine (a text or an array past the
 * engine's length bounds, a surface past the canvas bounds: a RangeError)
 * gives `tooLarge`; anything else, the engine's words or a plain text
 * answered by the shell or the dialog, gives the flow's sentence.
 */
export function failureText(error: unknown, fallback: string, tooLarge: string): string {
  if (error instanceof RangeError) return tooLarge;
  return error instanceof Error && OWN_FAILURES.has(error.message) ? error.message : fallback;
}

/**
 * Exports the page. In the desktop host the save dialog comes first; the
 * status line names the chosen file and nothing else about the export before
 * it is chosen (a previous message is blanked while the dialog is open and
 * comes back if it is cancelled). Then the bytes are made, from the document
 * and page taken when the export started, and written. While they take more
 * than a second, the status line shows how far they got. In a web page the
 * bytes download under the suggested name.
 */
export async function exportPage(format: ExportFormat, source: ExportSource, services: ExportServices): Promise<void> {
  const suggested = suggestedExportName(source.fileName, format);
  const host = services.host;
  const line = services.progressLine?.() ?? null;
  try {
    let path: string | null = null;
    if (host !== null) {
      line?.show("");
      path = await host.pickSavePath(pathInFolder(source.folder ?? null, suggested), format);
      if (path === null) return;
    }
    const name = host !== null && path !== null ? host.baseName(path) : suggested;
    const progress = exportProgress(name, line);
    let bytes: Uint8Array;
    try {
      bytes = await exportBytes(format, source, progress.step);
    } finally {
      progress.end();
    }
    if (host === null || path === null) {
      services.download(name, bytes, MEDIA_TYPES[format]);
    } else {
      await host.writeFileBytes(path, bytes);
    }
    services.setStatus(`Exported ${name}`);
  } catch (e) {
    services.setStatus(failureText(e, EXPORT_FAILED, tooLargeText(format)));
  } finally {
    line?.end();
  }
}

/** Prints the page cropped to its content with a padding of 40; success sets no status. */
export async function printPage(page: Page, setStatus: (text: string) => void, print: (svg: string) => Promise<void> = printSvg): Promise<void> {
  try {
    await print(await pageToSvgPaced(page, { cropToContent: true, padding: 40 }));
  } catch (e) {
    setStatus(failureText(e, PRINT_FAILED, PRINT_TOO_LARGE));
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
