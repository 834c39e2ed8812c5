// The image of a PDF page: the page's SVG rasterised at twice its size, as
// compressed streams ready for a PDF image object. The raster is drawn a band
// at a time and compressed in a worker, the opacities apart; an opaque page
// is drawn on an opaque surface, which spares them.
import type { ExportStep } from "./exportProgress";
import { backgroundPaintsOpaque, coversWholePixels } from "./opaqueRaster";
import { compressPixels } from "./pixelStreams";
import { stepShare } from "./png";
import { planRaster, RASTER_FAILURES } from "./raster";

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
  const plan = await planRaster(svg, scale);
  const opaque = coversWholePixels(plan.w, plan.h, scale) && (await backgroundPaintsOpaque(background));
  const pixels = await compressPixels(plan, scale, opaque, (done) => step(stepShare("drawing the page", done))).catch((e: unknown) => {
    // The rasteriser's own failures and a drawing too large stand; any other gives the export's sentence.
    throw e instanceof RangeError || (e instanceof Error && RASTER_FAILURES.has(e.message)) ? e : new Error();
  });
  return { width: plan.width, height: plan.height, colour: pixels.colour, alpha: pixels.alpha };
}
