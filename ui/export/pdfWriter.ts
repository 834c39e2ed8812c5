// The PDF file of a list of page images: each a page of the image's size over
// the scale, in points, that the image fills. It touches no page, so it runs in
// a worker, where loading the PDF library and writing the file keep off the
// page's thread.
import { degrees, drawImage, PDFDocument } from "pdf-lib";
import type { PdfImage } from "./pdfImage";

/** A page image and its pixels per point. */
export interface PdfPageImage {
  image: PdfImage;
  scale: number;
}

type PdfDocumentType = Awaited<ReturnType<typeof PDFDocument.create>>;

/**
 * Adds a page of the image's size over the scale, in points, that the image
 * fills: RGB colours, with the opacities as a soft mask when there are any.
 */
function addImagePage(pdf: PdfDocumentType, image: PdfImage, scale: number): void {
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
  page.pushOperators(...drawImage(name, { x: 0, y: 0, width: w, height: h, rotate: degrees(0), xSkew: degrees(0), ySkew: degrees(0) }));
}

/** The PDF file of the pages, in order. */
export async function writePdf(pages: readonly PdfPageImage[]): Promise<Uint8Array> {
  const pdf = await PDFDocument.create();
  for (const { image, scale } of pages) addImagePage(pdf, image, scale);
  return pdf.save();
}
