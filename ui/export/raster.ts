// Rasterising: the SVG text of a page drawn by the web view on a drawing
// surface, at a number of pixels per page unit. The PNG and PDF exports both
// start from it.
import type { Page } from "../model/document";
import { releaseInGroups } from "./imageRelease";
import { framePacer, nextFrame, nextTask } from "./nextFrame";
import { pageToSvgPaced } from "./pacedSvg";
import { svgFrame } from "./svg";

export const PNG_NEEDS_WINDOW = "PNG export needs a browser window.";
export const PNG_CANNOT_DRAW = "Could not draw the diagram.";
export const PNG_NO_SURFACE = "Could not create a drawing surface.";

/** The rasteriser's own failures, each a sentence for the status line. */
export const RASTER_FAILURES: ReadonlySet<string> = new Set([PNG_NEEDS_WINDOW, PNG_CANNOT_DRAW, PNG_NO_SURFACE]);

/** Pixels per page unit in exported images. */
export const PNG_SCALE = 2;

// The largest drawing surface both web engines allocate: Chromium and WebKit
// refuse a canvas over 268,435,456 pixels, Chromium one over 32,767 pixels on
// a side. The raster is drawn a band at a time, but what it makes stays
// within what an engine could draw whole: a larger one is refused, with a
// RangeError as the engine refuses a text or an array past its bounds, and
// the export says the drawing is too large for its format.
const MAX_SURFACE_SIDE = 32767;
const MAX_SURFACE_AREA = 268435456;
const SURFACE_TOO_LARGE = "the raster would pass the canvas bounds";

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
export async function pageSvgForRaster(page: Page): Promise<string> {
  const f = svgFrame(page);
  if (!Number.isFinite(f.x + f.y + f.w + f.h)) throw new RangeError(SURFACE_TOO_LARGE);
  return pageToSvgPaced(page);
}

/** An SVG text loaded as an image, with its temporary object address. */
export interface SvgImage {
  image: HTMLImageElement;
  /** The SVG's own size in page units. */
  w: number;
  h: number;
  /** Lets go of the image's drawing and its address. */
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
    const drop = () => {
      // Without its source the element no longer holds the drawing, whenever it is collected.
      image.removeAttribute("src");
      release();
    };
    return { image, w: size.w, h: size.h, release: drop };
  } catch (e) {
    release();
    throw e;
  }
}

export interface RasterOptions {
  /**
   * An opaque surface: it starts black instead of transparent, so only a
   * drawing that covers every pixel with opaque paint looks the same on it.
   */
  opaque?: boolean;
}

/** A raster about to be drawn: its size, and its SVG text in shares drawn one over the other. */
export interface RasterPlan {
  /** The SVG's own size in page units. */
  w: number;
  h: number;
  /** The raster's size in pixels. */
  width: number;
  height: number;
  slices: string[];
}

/** Characters of SVG text drawn as one image, about: loading it and drawing it on a band take some milliseconds. */
const SLICE_CHARS = 48 * 1024;
/** Pixels of a band of rows, about: some milliseconds of drawing, reading and compressing each. */
const BAND_PIXELS = 1 << 22;
/**
 * Pixels read back at a time, about: a read copies its pixels out of the
 * surface in one step and makes an array of 4 bytes a pixel, so a band is
 * read in parts, with pauses between them.
 */
const READ_PIXELS = 1 << 20;

/**
 * The SVG text as its head (up to its start tag) and its body cut into runs
 * of whole lines of about `maxChars` each. The SVG writer puts each element
 * on a line of its own; a line that does not start a tag (a text holding a
 * line feed) stays with the line before it. Nothing for a text of another
 * form. A page of many objects has tens of thousands of lines: the runs are
 * made between pauses in which the page answers.
 */
export async function svgBodyRuns(svg: string, maxChars: number): Promise<{ head: string; runs: string[] } | null> {
  const lines = svg.split("\n");
  const open = lines.findIndex((line) => /^<svg\b/i.test(line));
  if (open < 0 || lines[lines.length - 1] !== "</svg>") return null;
  // Splitting a large text takes some milliseconds: the runs are cut after a pause.
  await nextTask();
  const pause = framePacer();
  const runs: string[] = [];
  let from = open + 1;
  let size = 0;
  for (let i = open + 1; i < lines.length - 1; i++) {
    const line = lines[i];
    if (i > from && size + line.length > maxChars && line.startsWith("<")) {
      runs.push(lines.slice(from, i).join("\n"));
      from = i;
      size = 0;
      await pause();
    }
    size += line.length + 1;
  }
  if (from < lines.length - 1) runs.push(lines.slice(from, -1).join("\n"));
  return { head: lines.slice(0, open + 1).join("\n"), runs };
}

/**
 * The SVG text cut into documents that hold a run of its elements each, with
 * its own start tag, which drawn one over the other in order give the whole
 * drawing. A text of another form stays whole.
 */
export async function svgSlices(svg: string, maxChars = SLICE_CHARS): Promise<string[]> {
  if (svg.length <= maxChars) return [svg];
  const parts = await svgBodyRuns(svg, maxChars);
  if (!parts || parts.runs.length === 0) return [svg];
  return parts.runs.map((run) => `${parts.head}\n${run}\n</svg>`);
}

/**
 * The raster of the SVG text at `scale` pixels per unit: its size, refused
 * past the canvas bounds, and its shares.
 */
export async function planRaster(svg: string, scale: number): Promise<RasterPlan> {
  if (typeof document === "undefined") throw new Error(PNG_NEEDS_WINDOW);
  let size = svgSize(svg);
  if (!size) {
    // No size of its own: the image's natural size.
    const whole = await loadSvgImage(svg);
    whole.release();
    size = { w: whole.w, h: whole.h };
  }
  const { width, height } = pixelSize(size.w, size.h, scale);
  if (!surfaceFits(width, height)) throw new RangeError(SURFACE_TOO_LARGE);
  return { ...size, width, height, slices: svgSize(svg) ? await svgSlices(svg) : [svg] };
}

/**
 * Draws the planned raster a band of rows at a time and hands its pixels
 * (RGBA, not premultiplied, whole rows, each band in parts) to `take`, in
 * order. Nothing is painted before the drawing: on a transparent surface,
 * the SVG's background rectangle gives the colour and a transparent
 * background stays transparent. The shares are loaded as images first, then each band is
 * drawn share by share; between them the page draws its frames, so that it
 * keeps answering whatever the size. At the end the images are let go of a
 * group at a time. `progress` is told the share of the work done, from 0 to 1.
 */
export async function drawBands(
  plan: RasterPlan,
  scale: number,
  options: RasterOptions,
  take: (rgba: Uint8ClampedArray) => Promise<void>,
  progress: (done: number) => void = () => {},
): Promise<void> {
  const { w, h, width, height } = plan;
  const rows = Math.max(1, Math.min(height, Math.floor(BAND_PIXELS / width)));
  const readRows = Math.max(1, Math.min(rows, Math.floor(READ_PIXELS / width)));
  const canvas = document.createElement("canvas");
  canvas.width = width;
  canvas.height = rows;
  const context = canvas.width === width && canvas.height === rows ? canvas.getContext("2d", { alpha: !options.opaque, willReadFrequently: true }) : null;
  if (!context) throw new Error(PNG_NO_SURFACE);
  const pause = framePacer();
  const images: SvgImage[] = [];
  try {
    await nextFrame();
    // Loading is about a tenth of the work, drawing and reading the rest.
    for (const slice of plan.slices) {
      images.push(await loadSvgImage(slice));
      progress((0.1 * images.length) / plan.slices.length);
      await pause();
    }
    for (let y = 0; y < height; y += rows) {
      const n = Math.min(rows, height - y);
      context.setTransform(1, 0, 0, 1, 0, 0);
      context.clearRect(0, 0, width, rows);
      context.setTransform(scale, 0, 0, scale, 0, -y);
      for (const image of images) {
        context.drawImage(image.image, 0, 0, w, h);
        // An engine that records the drawing draws it here, a share at a time, rather than all at the read.
        context.getImageData(0, 0, 1, 1);
        await pause();
      }
      for (let r = 0; r < n; r += readRows) {
        await take(context.getImageData(0, r, width, Math.min(readRows, n - r)).data);
        progress(0.1 + (0.9 * (y + r + Math.min(readRows, n - r))) / height);
        await pause();
      }
    }
  } finally {
    canvas.width = 0;
    canvas.height = 0;
    await releaseInGroups(images, (image) => image.release(), loadSomethingSmall, pause);
  }
}

const SMALL_SVG = `<svg xmlns="http://www.w3.org/2000/svg" width="1" height="1"/>`;

/** Loads and lets go of a tiny image: once it has loaded, the engine frees the images let go of before it. */
async function loadSomethingSmall(): Promise<void> {
  try {
    (await loadSvgImage(SMALL_SVG)).release();
  } catch {
    // Nothing to free it by: the images are freed later, all at once.
  }
}
