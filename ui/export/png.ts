// PNG export: the SVG of a page rasterised by the web view at twice its size,
// read back and encoded in a worker.
import type { Page } from "../model/document";
import type { ExportStep } from "./exportProgress";
import { encodePixelsAsPng } from "./pixelStreams";
import { pageSvgForRaster, PNG_SCALE, rasterise } from "./raster";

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
  const raster = await rasterise(svg, scale, { readBack: true }, (done) => step(stepShare("drawing the page", done)));
  try {
    step("compressing the image");
    return await encodePixelsAsPng(raster, (done) => step(stepShare("compressing the image", done))).catch((e: unknown) => {
      // A surface too large to read back stays a drawing too large; any other failure is the encoder's.
      throw e instanceof RangeError ? e : new Error(PNG_CANNOT_ENCODE);
    });
  } finally {
    raster.release();
  }
}

/** The page as a PNG at twice its size, framed like the SVG export. */
export async function pageToPng(page: Page, step?: ExportStep): Promise<Uint8Array> {
  return svgToPng(pageSvgForRaster(page), PNG_SCALE, step);
}
