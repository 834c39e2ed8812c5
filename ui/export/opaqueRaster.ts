// Whether a page's raster is opaque, known before it is drawn. A page's
// SVG starts with its background rectangle over the whole frame: when the
// background paints opaque and the frame is a whole number of pixels, every
// pixel of the raster is opaque, and the raster is the same drawn on an
// opaque surface.
import { escapeXml } from "../model/geometry";
import { SVG_NAMESPACE } from "./svg";

const backgrounds = new Map<string, Promise<boolean>>();

async function paintsOpaque(background: string): Promise<boolean> {
  // The background as the SVG writer writes it, drawn by the same engine: its own reading of the colour.
  const svg = `<svg xmlns="${SVG_NAMESPACE}" viewBox="0 0 1 1" width="1" height="1"><rect x="0" y="0" width="1" height="1" fill="${escapeXml(background)}" /></svg>`;
  const url = URL.createObjectURL(new Blob([svg], { type: "image/svg+xml;charset=utf-8" }));
  try {
    const image = await new Promise<HTMLImageElement>((resolve, reject) => {
      const img = document.createElement("img");
      img.onload = () => resolve(img);
      img.onerror = reject;
      img.src = url;
    });
    const canvas = document.createElement("canvas");
    canvas.width = 1;
    canvas.height = 1;
    const context = canvas.getContext("2d", { willReadFrequently: true });
    if (!context) return false;
    context.drawImage(image, 0, 0, 1, 1);
    return context.getImageData(0, 0, 1, 1).data[3] === 255;
  } catch {
    return false;
  } finally {
    URL.revokeObjectURL(url);
  }
}

/** Whether the page background paints every pixel it covers opaque. */
export function backgroundPaintsOpaque(background: string): Promise<boolean> {
  let known = backgrounds.get(background);
  if (!known) {
    known = paintsOpaque(background);
    if (backgrounds.size < 64) backgrounds.set(background, known);
  }
  return known;
}

/** Whether a raster of w by h units at `scale` covers whole pixels only, so that its edges are not blended. */
export function coversWholePixels(w: number, h: number, scale: number): boolean {
  return Number.isInteger(w * scale) && Number.isInteger(h * scale);
}
