// The part of the page that the canvas keeps drawn: the visible area grown by
// a margin, so that panning and zooming find what comes into view already
// drawn, and kept while the view stays well inside it, so that most view
// changes add and remove nothing. Pure: no DOM, no React.
import type { Box, Point } from "../model/geometry";

export interface ViewSize {
  width: number;
  height: number;
}

/** A window of the page: the part the canvas keeps drawn. */
export type CullWindow = Box;

/** Least margin around the visible area, in screen pixels. */
export const MIN_MARGIN_PX = 384;
/** Margin as a share of the canvas's larger side, when that is more. */
export const MARGIN_SHARE = 0.3;
/** A kept window is drawn anew at once when less than this share of the margin is left on a side. */
const MUST_SHARE = 1 / 8;
/** A kept window is due to be drawn anew, after the frame, when less than this share of the margin is left on a side. */
const COMFORT_SHARE = 1 / 2;
/** A kept window is due to be drawn anew once it holds more than this many times the area it would now be. */
const MAX_AREA_RATIO = 4;

/** The page area the canvas shows, in page units. */
export function visibleArea(zoom: number, pan: Point, size: ViewSize): Box {
  return { x: (0 - pan.x) / zoom, y: (0 - pan.y) / zoom, w: size.width / zoom, h: size.height / zoom };
}

function grow(b: Box, m: number): Box {
  return { x: b.x - m, y: b.y - m, w: b.w + 2 * m, h: b.h + 2 * m };
}

function contains(outer: Box, inner: Box): boolean {
  return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.w <= outer.x + outer.w && inner.y + inner.h <= outer.y + outer.h;
}

function marginOf(zoom: number, size: ViewSize): number {
  return Math.max(MIN_MARGIN_PX, MARGIN_SHARE * Math.max(size.width, size.height)) / zoom;
}

/**
 * The window to draw for the view: `kept` (the window drawn so far) while it
 * still holds the visible area with an eighth of the margin on every side;
 * otherwise the visible area with the full margin, which is the larger of 384
 * pixels and three tenths of the canvas's larger side. A view change thus adds
 * and removes objects only when the view comes close to the window's edge.
 */
export function cullWindow(kept: CullWindow | null, zoom: number, pan: Point, size: ViewSize): CullWindow {
  const visible = visibleArea(zoom, pan, size);
  const margin = marginOf(zoom, size);
  if (kept && contains(kept, grow(visible, margin * MUST_SHARE))) return kept;
  return grow(visible, margin);
}

/**
 * True when the window, though it still serves the view, is due to be made
 * afresh: less than half the margin is left on a side, or it holds more than
 * four times the area a fresh one would. The canvas then makes it afresh
 * after the frame that shows the view change, so that panning and zooming
 * draw most steps by one transform and take in objects between steps.
 */
export function windowIsStale(w: CullWindow, zoom: number, pan: Point, size: ViewSize): boolean {
  const visible = visibleArea(zoom, pan, size);
  const margin = marginOf(zoom, size);
  const fresh = grow(visible, margin);
  return !contains(w, grow(visible, margin * COMFORT_SHARE)) || w.w * w.h > MAX_AREA_RATIO * fresh.w * fresh.h;
}

/** The same window seen from a layer moved by `offset`: what of the layer falls in the window. */
export function shiftedWindow(b: Box, offset: Point): Box {
  return { x: b.x - offset.x, y: b.y - offset.y, w: b.w, h: b.h };
}
