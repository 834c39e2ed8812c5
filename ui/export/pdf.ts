// PDF export: each page a raster of its SVG at twice the size, placed on a
// PDF page of the SVG's size in points (one page unit, one point).
import type { DiagramDocument, Page } from "../model/document";
import type { ExportStep } from "./exportProgress";
import { nextFrame } from "./nextFrame";
import { svgToPdfImage } from "./pdfImage";
import type { PdfImage } from "./pdfImage";
import { pageSvgForRaster, PNG_SCALE } from "./raster";

type PdfLib = typeof import("pdf-lib");
type PdfDocument = Awaited<ReturnType<PdfLib["PDFDocument"]["create"]>>;

/**
 * Adds a page of the image's size over the scale, in points, that the image
 * fills: RGB colours, with the opacities as a soft mask when there are any.
 */
function addImagePage(lib: PdfLib, pdf: PdfDocument, image: PdfImage, scale: number): void {
  const { context } = pdf;
  const { width, height } = image;
  const SMask = image.alpha
    ? context.register(
        context.stream(image.alpha, {
          Type: "XObject",
          Subtype: "Image",
          Width: width,
          Height: height,
          BitsPerComponent: 8,
          ColorSpace: "DeviceGray",
          Decode: [0, 1],
          Filter: "FlateDecode",
        }),
      )
    : undefined;
  const ref = context.register(
    context.stream(image.colour, {
      Type: "XObject",
      Subtype: "Image",
      Width: width,
      Height: height,
      BitsPerComponent: 8,
      ColorSpace: "DeviceRGB",
      SMask,
      Filter: "FlateDecode",
    }),
  );
  const w = width / scale;
  const h = height / scale;
  const page = pdf.addPage([w, h]);
  const name = page.node.newXObject("Image", ref);
  page.pushOperators(...lib.drawImage(name, { x: 0, y: 0, width: w, height: h, rotate: lib.degrees(0), xSkew: lib.degrees(0), ySkew: lib.degrees(0) }));
}

/** The PDF file of the given page alone, or of every page of the document in order. */
export async function documentToPdf(doc: DiagramDocument, page?: Page, step: ExportStep = () => {}): Promise<Uint8Array> {
  // The PDF writer is large and only needed here: loaded on the first PDF export.
  const lib = await import("pdf-lib");
  const pdf = await lib.PDFDocument.create();
  // Loading the writer holds the page for some tens of milliseconds: the page's text is made after a pause.
  await nextFrame();
  for (const p of page ? [page] : doc.pages) {
    const image = await svgToPdfImage(await pageSvgForRaster(p), p.background, PNG_SCALE, step);
    addImagePage(lib, pdf, image, PNG_SCALE);
  }
  step("writing the PDF");
  await nextFrame();
  return pdf.save();
}
