// The worker that writes a PDF file: it takes the page images, answers the
// file, or the failure.
import { writePdf } from "./pdfWriter";
import type { PdfPageImage } from "./pdfWriter";

/** What the page sends. */
export type PdfWriterRequest = { pages: PdfPageImage[] };
/** What the worker answers: the file, or the failure and whether it was a bound of the engine's (a RangeError). */
export type PdfWriterAnswer = { pdf: Uint8Array } | { failed: string; tooLarge: boolean };

const scope = self as unknown as {
  onmessage: ((e: MessageEvent<PdfWriterRequest>) => void) | null;
  postMessage(message: PdfWriterAnswer, transfer?: Transferable[]): void;
};

scope.onmessage = (e) => {
  writePdf(e.data.pages).then(
    (pdf) => scope.postMessage({ pdf }, [pdf.buffer as ArrayBuffer]),
    (error: unknown) => scope.postMessage({ failed: String(error), tooLarge: error instanceof RangeError }),
  );
};
