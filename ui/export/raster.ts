// Rasterising: the SVG text of a page drawn by the web view on a drawing
// surface, at a number of pixels per page unit. The PNG and PDF exports both
// start from it.
import type { Page } from "../model/document";
import { framePacer, nextFrame } from "./nextFrame";
import { pageToSvg, svgFrame } from "./svg";

export const PNG_NEEDS_WINDOW = "PNG export needs a browser window.";
export const PNG_CANNOT_DRAW = "Could not draw the diagram.";
export const PNG_NO_SURFACE = "Could not create a drawing surface.";

/** Pixels per page unit in exported images. */
export const PNG_SCALE = 2;

// The largest drawing surface both web engines allocate: Chromium and WebKit
// refuse a canvas over 268,435,456 pixels, Chromium one over 32,767 pixels on
// a side. A larger surface is refused here rather than drawn blank or
// clipped, or allowed to exhaust the web view's memory, with a RangeError, as
// the engine refuses a text or an array past its bounds: the export says the
// drawing is too large for its format.
const MAX_SURFACE_SIDE = 32767;
const MAX_SURFACE_AREA = 268435456;
const SURFACE_TOO_LARGE = "the drawing surface would pass the canvas bounds";

/** Whether a drawing surface of w by h pixels can be made at its full size. */
export function surfaceFits(w: number, h: number): boolean {
  return Number.isInteger(w) && Number.isInteger(h) && w >= 1 && h >= 1 && w <= MAX_SURFACE_SIDE && h <= MAX_SURFACE_SIDE && w * h <= MAX_SURFACE_AREA;
}

/** The pixel size of an image of w by h page units at the scale: rounded up, at least 1 by 1. */
export function pixelSize(w: number, h: number, scale = PNG_SCALE): { width: number; height: number } {
  return { width: Math.max(1, Math.ceil(w * scale)), height: Math.max(1, Math.ceil(h * scale)) };
}

const SVG_START = /<svg\b(?:[^>"']|"[^"]*"|'[^']*')*>/i;

function lengthAttribute(tag: string, name: string): number | null {
  const m = new RegExp(`\\s${name}\\s*=\\s*(?:"\\s*([^"]*?)\\s*"|'\\s*([^']*?)\\s*')`, "i").exec(tag);
  if (!m) return null;
  const text = (m[1] ?? m[2]).replace(/px$/i, "");
  const value = text === "" ? NaN : Number(text);
  return Number.isFinite(value) && value >= 0 ? value : null;
}

/**
 * The SVG's own width and height, from its first svg start tag, in full
 * precision (an image element reports its natural size in whole pixels).
 */
export function svgSize(svg: string): { w: number; h: number } | null {
  const tag = SVG_START.exec(svg);
  if (!tag) return null;
  const w = lengthAttribute(tag[0], "width");
  const h = lengthAttribute(tag[0], "height");
  return w === null || h === null ? null : { w, h };
}

/**
 * The page's SVG for rasterising (padding 32, not cropped). A frame beyond
 * the range of numbers cannot be written as the SVG's size and is refused.
 */
export function pageSvgForRaster(page: Page): string {
  const f = svgFrame(page);
  if (!Number.isFinite(f.x + f.y + f.w + f.h)) throw new RangeError(SURFACE_TOO_LARGE);
  return pageToSvg(page);
}

/** An SVG text loaded as an image, with its temporary object address. */
export interface SvgImage {
  image: HTMLImageElement;
  /** The SVG's own size in page units. */
  w: number;
  h: number;
  release(): void;
}

function loadImage(doc: Document, url: string): Promise<HTMLImageElement> {
  return new Promise((resolve, reject) => {
    const image = doc.createElement("img");
    image.onload = () => resolve(image);
    image.onerror = () => reject(new Error(PNG_CANNOT_DRAW));
    image.src = url;
  });
}

/** Loads an SVG text as an image; the caller releases it. */
export async function loadSvgImage(svg: string): Promise<SvgImage> {
  if (typeof document === "undefined") throw new Error(PNG_NEEDS_WINDOW);
  const url = URL.createObjectURL(new Blob([svg], { type: "image/svg+xml;charset=utf-8" }));
  const release = () => URL.revokeObjectURL(url);
  try {
    const image = await loadImage(document, url);
    const size = svgSize(svg) ?? { w: image.naturalWidth, h: image.naturalHeight };
    return { image, w: size.w, h: size.h, release };
  } catch (e) {
    release();
    throw e;
  }
}

/** A drawing surface holding a raster. */
export interface Raster {
  canvas: HTMLCanvasElement;
  context: CanvasRenderingContext2D;
  width: number;
  height: number;
  /** Gives the surface's memory back at once instead of at the next collection. */
  release(): void;
}

export interface RasterOptions {
  /**
   * An opaque surface: it starts black instead of transparent, so only a
   * drawing that covers every pixel with opaque paint looks the same on it.
   */
  opaque?: boolean;
  /** The pixels will be read back, which some engines do faster from a surface made for it. */
  readBack?: boolean;
}

/** Characters of SVG text drawn as one image, about: its loading and each tile of it take some milliseconds. */
const SLICE_CHARS = 128 * 1024;
/** Pixels on a side of the square pieces in which each image is drawn. */
const TILE = 2048;

/**
 * The SVG text cut into documents that hold the elements of a run of its
 * lines each, with its own start tag, which drawn one over the other in order
 * give the whole drawing. The SVG writer puts each element on a line of its
 * own; a line that does not start a tag (a text holding a line feed) stays
 * with the line before it. A text of another form stays whole.
 */
export function svgSlices(svg: string, maxChars = SLICE_CHARS): string[] {
  if (svg.length <= maxChars) return [svg];
  const lines = svg.split("\n");
  const open = lines.findIndex((line) => /^<svg\b/i.test(line));
  if (open < 0 || lines[lines.length - 1] !== "</svg>") return [svg];
  const head = lines.slice(0, open + 1).join("\n") + "\n";
  const slices: string[] = [];
  let body: string[] = [];
  let size = 0;
  for (const line of lines.slice(open + 1, -1)) {
    if (body.length > 0 && size + line.length > maxChars && line.startsWith("<")) {
      slices.push(head + body.join("\n") + "\n</svg>");
      body = [];
      size = 0;
    }
    body.push(line);
    size += line.length + 1;
  }
  if (body.length > 0 || slices.length === 0) slices.push(head + body.join("\n") + "\n</svg>");
  return slices;
}

/** The pieces of a surface of width by height pixels, row by row. */
function tiles(width: number, height: number): { x: number; y: number; w: number; h: number }[] {
  const out = [];
  for (let y = 0; y < height; y += TILE) for (let x = 0; x < width; x += TILE) out.push({ x, y, w: Math.min(TILE, width - x), h: Math.min(TILE, height - y) });
  return out;
}

/**
 * Draws the SVG text at `scale` pixels per unit on a new surface. Nothing is
 * painted before it: on a transparent surface, the SVG's background
 * rectangle gives the colour and a transparent background stays transparent.
 * A large drawing is drawn a share of its elements at a time, each share a
 * piece of the surface at a time, with frames between them, so that the page
 * keeps answering; `progress` is told the share drawn, from 0 to 1.
 */
export async function rasterise(svg: string, scale: number, options: RasterOptions = {}, progress: (done: number) => void = () => {}): Promise<Raster> {
  if (typeof document === "undefined") throw new Error(PNG_NEEDS_WINDOW);
  let size = svgSize(svg);
  let slices = size ? svgSlices(svg) : [svg];
  if (!size) {
    // No size of its own: the image's natural size, drawn whole.
    const whole = await loadSvgImage(svg);
    whole.release();
    size = { w: whole.w, h: whole.h };
    slices = [svg];
  }
  const { w, h } = size;
  const { width, height } = pixelSize(w, h, scale);
  if (!surfaceFits(width, height)) throw new RangeError(SURFACE_TOO_LARGE);
  const canvas = document.createElement("canvas");
  canvas.width = width;
  canvas.height = height;
  const release = () => {
    canvas.width = 0;
    canvas.height = 0;
  };
  const settings: CanvasRenderingContext2DSettings = { alpha: !options.opaque, willReadFrequently: options.readBack === true };
  const context = canvas.width === width && canvas.height === height ? canvas.getContext("2d", settings) : null;
  if (!context) {
    release();
    throw new Error(PNG_NO_SURFACE);
  }
  try {
    const pieces = tiles(width, height);
    const pause = framePacer();
    await nextFrame();
    for (let i = 0; i < slices.length; i++) {
      const image = await loadSvgImage(slices[i]);
      try {
        for (let k = 0; k < pieces.length; k++) {
          const t = pieces[k];
          context.save();
          context.beginPath();
          context.rect(t.x, t.y, t.w, t.h);
          context.clip();
          context.scale(scale, scale);
          context.drawImage(image.image, 0, 0, w, h);
          context.restore();
          // An engine that records the drawing draws it here, a piece at a time, rather than all at the first read.
          context.getImageData(0, 0, 1, 1);
          progress((i + (k + 1) / pieces.length) / slices.length);
          await pause();
        }
      } finally {
        image.release();
      }
    }
  } catch (e) {
    release();
    throw e;
  }
  return { canvas, context, width, height, release };
}
