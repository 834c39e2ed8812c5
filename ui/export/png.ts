// PNG export: the SVG of a page rasterised by the web view at twice its size.
import type { Page } from "../model/document";
import type { ExportStep } from "./exportProgress";
import { nextFrame } from "./nextFrame";
import { drawRaster, loadSvgImage, pageSvgForRaster, PNG_SCALE } from "./raster";

export const PNG_CANNOT_ENCODE = "Could not make a PNG.";

/** The surface encoded as a PNG file by the web view's own encoder; nothing when it makes none. */
export function encodePng(canvas: HTMLCanvasElement): Promise<Blob | null> {
  return new Promise((resolve) => {
    try {
      canvas.toBlob(resolve, "image/png");
    } catch {
      resolve(null);
    }
  });
}

/**
 * The PNG file of an SVG text drawn at `scale` pixels per unit on a
 * transparent surface. Fails with one of the rasteriser's texts or
 * "Could not make a PNG.".
 */
export async function svgToPng(svg: string, scale = PNG_SCALE, step: ExportStep = () => {}): Promise<Uint8Array> {
  step("drawing the page");
  const image = await loadSvgImage(svg);
  try {
    const raster = await drawRaster(image, scale);
    try {
      step("compressing the image");
      await nextFrame();
      const blob = await encodePng(raster.canvas);
      if (!blob || blob.size === 0) throw new Error(PNG_CANNOT_ENCODE);
      return new Uint8Array(await blob.arrayBuffer());
    } finally {
      raster.release();
    }
  } finally {
    image.release();
  }
}

/** The page as a PNG at twice its size, framed like the SVG export. */
export async function pageToPng(page: Page, step?: ExportStep): Promise<Uint8Array> {
  return svgToPng(pageSvgForRaster(page), PNG_SCALE, step);
}
