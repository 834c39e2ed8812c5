// PNG export: the SVG of a page rasterised by the web view at twice its size.
import type { Page } from "../model/document";
import { pageToSvg, svgFrame } from "./svg";

export const PNG_NEEDS_WINDOW = "PNG export needs a browser window.";
export const PNG_CANNOT_DRAW = "Could not draw the diagram.";
export const PNG_NO_SURFACE = "Could not create a drawing surface.";
export const PNG_CANNOT_ENCODE = "Could not make a PNG.";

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

function loadImage(doc: Document, url: string): Promise<HTMLImageElement> {
  return new Promise((resolve, reject) => {
    const image = doc.createElement("img");
    image.onload = () => resolve(image);
    image.onerror = () => reject(new Error(PNG_CANNOT_DRAW));
    image.src = url;
  });
}

function encodePng(canvas: HTMLCanvasElement): Promise<Blob | null> {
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
 * transparent surface. Fails with one of the texts above.
 */
export async function svgToPng(svg: string, scale = PNG_SCALE): Promise<Uint8Array> {
  if (typeof document === "undefined") throw new Error(PNG_NEEDS_WINDOW);
  const doc = document;
  const url = URL.createObjectURL(new Blob([svg], { type: "image/svg+xml;charset=utf-8" }));
  try {
    const image = await loadImage(doc, url);
    const size = svgSize(svg) ?? { w: image.naturalWidth, h: image.naturalHeight };
    const { width, height } = pixelSize(size.w, size.h, scale);
    if (!surfaceFits(width, height)) throw new Error(PNG_NO_SURFACE);
    const canvas = doc.createElement("canvas");
    canvas.width = width;
    canvas.height = height;
    const context = canvas.width === width && canvas.height === height ? canvas.getContext("2d") : null;
    if (!context) throw new Error(PNG_NO_SURFACE);
    context.scale(scale, scale);
    context.drawImage(image, 0, 0, size.w, size.h);
    const blob = await encodePng(canvas);
    if (!blob || blob.size === 0) throw new Error(PNG_CANNOT_ENCODE);
    return new Uint8Array(await blob.arrayBuffer());
  } finally {
    URL.revokeObjectURL(url);
  }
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

/** The page as a PNG at twice its size, framed like the SVG export. */
export function pageToPng(page: Page): Promise<Uint8Array> {
  try {
    return svgToPng(pageSvgForRaster(page), PNG_SCALE);
  } catch (e) {
    return Promise.reject(e);
  }
}
