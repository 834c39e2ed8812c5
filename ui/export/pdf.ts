// PDF export: each page a raster of its SVG at twice the size, placed on a
// PDF page of the SVG's size in points (one page unit, one point).
import type { DiagramDocument, Page } from "../model/document";
import { PNG_SCALE, pageSvgForRaster, svgToPng } from "./png";

/** The PDF file of the given page alone, or of every page of the document in order. */
export async function documentToPdf(doc: DiagramDocument, page?: Page): Promise<Uint8Array> {
  // The PDF writer is large and only needed here: loaded on the first PDF export.
  const { PDFDocument } = await import("pdf-lib");
  const pdf = await PDFDocument.create();
  for (const p of page ? [page] : doc.pages) {
    const png = await svgToPng(pageSvgForRaster(p), PNG_SCALE);
    const image = await pdf.embedPng(png);
    const width = image.width / PNG_SCALE;
    const height = image.height / PNG_SCALE;
    pdf.addPage([width, height]).drawImage(image, { x: 0, y: 0, width, height });
  }
  return pdf.save();
}
