// PNG export: the SVG of a page rasterised by the web view at twice its size,
// drawn a band at a time and encoded in a worker.
import type { Page } from "../model/document";
import type { ExportStep } from "./exportProgress";
import { encodePng } from "./pixelStreams";
import { pageSvgForRaster, planRaster, PNG_SCALE, RASTER_FAILURES } from "./raster";

export const PNG_CANNOT_ENCODE = "Could not make a PNG.";

/** "words (n%)" for a share from 0 to 1. */
export const stepShare = (words: string, done: number) => `${words} (${Math.floor(done * 100)}%)`;

/**
 * The PNG file of an SVG text drawn at `scale` pixels per unit on a
 * transparent surface. Fails with one of the rasteriser's texts or
 * "Could not make a PNG.".
 */
export async function svgToPng(svg: string, scale = PNG_SCALE, step: ExportStep = () => {}): Promise<Uint8Array> {
  step("drawing the page");
  const plan = await planRaster(svg, scale);
  return encodePng(plan, scale, (done) => step(stepShare("drawing the page", done))).catch((e: unknown) => {
    // The rasteriser's own failures and a drawing too large stand; any other is the encoder's.
    throw e instanceof RangeError || (e instanceof Error && RASTER_FAILURES.has(e.message)) ? e : new Error(PNG_CANNOT_ENCODE);
  });
}

/** The page as a PNG at twice its size, framed like the SVG export. */
export async function pageToPng(page: Page, step?: ExportStep): Promise<Uint8Array> {
  return svgToPng(await pageSvgForRaster(page), PNG_SCALE, step);
}
