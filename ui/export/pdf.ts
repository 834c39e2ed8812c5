// PDF export: each page a raster of its SVG at twice the size, placed on a
// PDF page of the SVG's size in points (one page unit, one point). The file is
// written in a worker.
import type { DiagramDocument, Page } from "../model/document";
import type { ExportStep } from "./exportProgress";
import { nextFrame } from "./nextFrame";
import { svgToPdfImage } from "./pdfImage";
import type { PdfPageImage } from "./pdfWriter";
import type { PdfWriterAnswer, PdfWriterRequest } from "./pdfWriterWorker";
import { pageSvgForRaster, PNG_SCALE } from "./raster";

/** Writes the PDF file of the page images in a worker. */
function writePdfInWorker(pages: PdfPageImage[]): Promise<Uint8Array> {
  const worker = new Worker(new URL("./pdfWriterWorker.ts", import.meta.url), { type: "module" });
  const request: PdfWriterRequest = { pages };
  const buffers = pages.flatMap(({ image }) => [image.colour, ...(image.alpha ? [image.alpha] : [])].map((bytes) => bytes.buffer as ArrayBuffer));
  return new Promise<Uint8Array>((resolve, reject) => {
    worker.onmessage = (e: MessageEvent<PdfWriterAnswer>) => {
      if ("pdf" in e.data) resolve(e.data.pdf);
      else reject(e.data.tooLarge ? new RangeError(e.data.failed) : new Error(e.data.failed));
    };
    worker.onerror = (e) => {
      e.preventDefault();
      reject(new Error(e.message || "the PDF writer failed"));
    };
    worker.postMessage(request, buffers);
  }).finally(() => worker.terminate());
}

/** The PDF file of the given page alone, or of every page of the document in order. */
export async function documentToPdf(doc: DiagramDocument, page?: Page, step: ExportStep = () => {}): Promise<Uint8Array> {
  const pages: PdfPageImage[] = [];
  for (const p of page ? [page] : doc.pages) {
    pages.push({ image: await svgToPdfImage(await pageSvgForRaster(p), p.background, PNG_SCALE, step), scale: PNG_SCALE });
  }
  step("writing the PDF");
  await nextFrame();
  // The PDF library is large: it is loaded and run in the worker, off the page's thread.
  return writePdfInWorker(pages);
}
