import { deflateSync } from "node:zlib";
import { PDFDict, PDFDocument, PDFName, PDFNumber, PDFRawStream } from "pdf-lib";
import { describe, expect, it } from "vitest";
import { writePdf } from "./pdfWriter";

const zlib = (bytes: number[]) => new Uint8Array(deflateSync(Uint8Array.from(bytes)));

/** The image objects of the file: their width, height, colour space and whether they have a soft mask. */
function images(pdf: PDFDocument) {
  return pdf.context
    .enumerateIndirectObjects()
    .map(([, object]) => object)
    .filter((o): o is PDFRawStream => o instanceof PDFRawStream && o.dict.get(PDFName.of("Subtype")) === PDFName.of("Image"))
    .map(({ dict }: { dict: PDFDict }) => ({
      width: (dict.get(PDFName.of("Width")) as PDFNumber).asNumber(),
      height: (dict.get(PDFName.of("Height")) as PDFNumber).asNumber(),
      colours: String(dict.get(PDFName.of("ColorSpace"))),
      masked: dict.has(PDFName.of("SMask")),
    }));
}

describe("the PDF writer", () => {
  it("writes each image on a page of its size over the scale, with its opacities as a soft mask when it has any", async () => {
    const opaque = { width: 4, height: 2, colour: zlib(new Array(24).fill(200)), alpha: null };
    const clear = { width: 2, height: 2, colour: zlib(new Array(12).fill(0)), alpha: zlib([0, 255, 255, 0]) };
    const bytes = await writePdf([
      { image: opaque, scale: 2 },
      { image: clear, scale: 1 },
    ]);
    const pdf = await PDFDocument.load(bytes);
    expect(pdf.getPages().map((p) => [p.getWidth(), p.getHeight()])).toEqual([
      [2, 1],
      [2, 2],
    ]);
    expect(images(pdf)).toEqual(
      expect.arrayContaining([
        { width: 4, height: 2, colours: "/DeviceRGB", masked: false },
        { width: 2, height: 2, colours: "/DeviceRGB", masked: true },
        { width: 2, height: 2, colours: "/DeviceGray", masked: false },
      ]),
    );
    expect(images(pdf)).toHaveLength(3);
  });
});
