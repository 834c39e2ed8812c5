// The image of a PDF page: the page's SVG rasterised at twice its size, as
// compressed streams ready for a PDF image object. The pixels are read from
// the surface a band at a time and compressed in a worker, the opacities
// apart; an opaque page is drawn on an opaque surface, which spares them.
import type { ExportStep } from "./exportProgress";
import { backgroundPaintsOpaque, coversWholePixels } from "./opaqueRaster";
import { compressPixels } from "./pixelStreams";
import { stepShare } from "./png";
import { rasterise, svgSize } from "./raster";

export interface PdfImage {
  width: number;
  height: number;
  /** The colours, zlib-compressed, raw RGB rows. */
  colour: Uint8Array;
  /** The opacities, zlib-compressed, or nothing for an opaque image. */
  alpha: Uint8Array | null;
}

/**
 * The SVG drawn at `scale` pixels per unit as a PDF image. `background` is
 * the page background the SVG starts with.
 */
export async function svgToPdfImage(svg: string, background: string, scale: number, step: ExportStep): Promise<PdfImage> {
  step("drawing the page");
  const size = svgSize(svg);
  const opaque = size !== null && coversWholePixels(size.w, size.h, scale) && (await backgroundPaintsOpaque(background));
  const raster = await rasterise(svg, scale, { opaque, readBack: true }, (done) => step(stepShare("drawing the page", done)));
  try {
    step("compressing the image");
    const pixels = await compressPixels(raster, opaque, (done) => step(stepShare("compressing the image", done))).catch((e: unknown) => {
      // The surface could not be read back: the export's own sentence, or a drawing too large.
      throw e instanceof RangeError ? e : new Error();
    });
    return { width: raster.width, height: raster.height, colour: pixels.colour, alpha: pixels.alpha };
  } finally {
    raster.release();
  }
}
