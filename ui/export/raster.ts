// Rasterising: the SVG text of a page drawn by the web view on a drawing
// surface, at a number of pixels per page unit. The PNG and PDF exports both
// start from it.
import type { Page } from "../model/document";
import { nextFrame } from "./nextFrame";
import { pageToSvg, svgFrame } from "./svg";

export const PNG_NEEDS_WINDOW = "PNG export needs a browser window.";
export const PNG_CANNOT_DRAW = "Could not draw the diagram.";
export const PNG_NO_SURFACE = "Could not create a drawing surface.";

/** Pixels per page unit in exported images. */
export const PNG_SCALE = 2;

// The largest drawing surface both web engines allocate: Chromium and WebKit
// refuse a canvas over 268,435,456 pixels, Chromium one over 32,767 pixels on
// a side. A larger surface is refused here rather than drawn blank or
// clipped, or allowed to exhaust the web view's memory.
const MAX_SURFACE_SIDE = 32767;
const MAX_SURFACE_AREA = 268435456;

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
  if (!Number.isFinite(f.x + f.y + f.w + f.h)) throw new Error(PNG_NO_SURFACE);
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

/**
 * Draws the image at `scale` pixels per unit on a new surface. Nothing is
 * painted before the image: on a transparent surface, the SVG's background
 * rectangle gives the colour and a transparent background stays transparent.
 */
export async function drawRaster(svg: SvgImage, scale: number, options: RasterOptions = {}): Promise<Raster> {
  const { width, height } = pixelSize(svg.w, svg.h, scale);
  if (!surfaceFits(width, height)) throw new Error(PNG_NO_SURFACE);
  const canvas = document.createElement("canvas");
  canvas.width = width;
  canvas.height = height;
  const settings: CanvasRenderingContext2DSettings = { alpha: !options.opaque, willReadFrequently: options.readBack === true };
  const context = canvas.width === width && canvas.height === height ? canvas.getContext("2d", settings) : null;
  if (!context) throw new Error(PNG_NO_SURFACE);
  // Loading the image was a long step already: a frame before the next one.
  await nextFrame();
  context.scale(scale, scale);
  context.drawImage(svg.image, 0, 0, svg.w, svg.h);
  const release = () => {
    canvas.width = 0;
    canvas.height = 0;
  };
  return { canvas, context, width, height, release };
}
