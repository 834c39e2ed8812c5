// The image of a PDF page: the page's SVG rasterised at twice its size, as
// compressed streams ready for a PDF image object. The pixels are never
// decoded or compressed again in script: when the raster is opaque and the
// web view's PNG encoder writes RGB, the PNG's own compressed scan lines go
// into the PDF as they are; otherwise the pixels are read from the surface
// and compressed by the web view's zlib, the opacities apart.
import type { ExportStep } from "./exportProgress";
import { nextFrame } from "./nextFrame";
import { backgroundPaintsOpaque, coversWholePixels, encoderWritesOpaqueAsRgb } from "./opaqueRaster";
import { compressPixels } from "./pixelStreams";
import { encodePng, PNG_CANNOT_ENCODE } from "./png";
import { readPngStream } from "./pngStream";
import { drawRaster, loadSvgImage } from "./raster";
import type { Raster } from "./raster";

export interface PdfImage {
  width: number;
  height: number;
  /** The colours, zlib-compressed: raw RGB rows, or PNG scan lines when `pngRows`. */
  colour: Uint8Array;
  /** Whether `colour` holds PNG scan lines (a filter byte before each row). */
  pngRows: boolean;
  /** The opacities, zlib-compressed, or nothing for an opaque image. */
  alpha: Uint8Array | null;
}

/** The compressed scan lines of the surface's PNG, when the encoder wrote them as 8-bit RGB. */
async function pngRowsOf(raster: Raster): Promise<Uint8Array | null> {
  const blob = await encodePng(raster.canvas);
  if (!blob || blob.size === 0) throw new Error(PNG_CANNOT_ENCODE);
  const png = readPngStream(new Uint8Array(await blob.arrayBuffer()));
  const rgb = png !== null && png.colourType === 2 && png.bitDepth === 8 && !png.interlaced;
  return rgb && png.width === raster.width && png.height === raster.height ? png.data : null;
}

/**
 * The SVG drawn at `scale` pixels per unit as a PDF image. `background` is
 * the page background the SVG starts with.
 */
export async function svgToPdfImage(svg: string, background: string, scale: number, step: ExportStep): Promise<PdfImage> {
  step("drawing the page");
  const image = await loadSvgImage(svg);
  try {
    const opaque = coversWholePixels(image.w, image.h, scale) && (await backgroundPaintsOpaque(background));
    const passPng = opaque && (await encoderWritesOpaqueAsRgb());
    const raster = await drawRaster(image, scale, { opaque, readBack: !passPng });
    try {
      step("compressing the image");
      await nextFrame();
      const size = { width: raster.width, height: raster.height };
      const rows = passPng ? await pngRowsOf(raster) : null;
      if (rows) return { ...size, colour: rows, pngRows: true, alpha: null };
      const pixels = await compressPixels(raster, opaque, (done) => step(`compressing the image (${Math.floor(done * 100)}%)`)).catch(() => {
        // The surface could not be read back: the export's own sentence.
        throw new Error();
      });
      return { ...size, colour: pixels.colour, pngRows: false, alpha: pixels.alpha };
    } finally {
      raster.release();
    }
  } finally {
    image.release();
  }
}
