// The part of the page that the canvas keeps drawn: the visible area grown by
// a margin, so that panning and zooming find what comes into view already
// drawn, and kept while the view stays well inside it, so that most view
// changes add and remove nothing. Pure: no DOM, no React.
import type { Box, Point } from "../model/geometry";

export interface ViewSize {
  width: number;
  height: number;
}

/** A window of the page, with the zoom it was made for. */
export interface CullWindow extends Box {
  zoom: number;
}

/** Least margin around the visible area, in screen pixels. */
export const MIN_MARGIN_PX = 256;
/** Margin as a share of the canvas's larger side, when that is more. */
export const MARGIN_SHARE = 0.25;
/** A kept window is redrawn once it holds more than this many times the area it would now be. */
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

/**
 * The window to draw for the view: `kept` (the window drawn so far) while the
 * zoom has not fallen below the one it was made for, it still holds the
 * visible area with at least a third of the margin on every side, and it is
 * not grossly larger than needed; otherwise the visible area with the full
 * margin. The margin is the larger of 256 pixels and a quarter of the
 * canvas's larger side. Zooming out thus takes in a thin ring of objects at
 * every step rather than a wide one every few steps.
 */
export function cullWindow(kept: CullWindow | null, zoom: number, pan: Point, size: ViewSize): CullWindow {
  const visible = visibleArea(zoom, pan, size);
  const margin = Math.max(MIN_MARGIN_PX, MARGIN_SHARE * Math.max(size.width, size.height)) / zoom;
  const fresh = grow(visible, margin);
  if (
    kept &&
    zoom >= kept.zoom &&
    contains(kept, grow(visible, margin / 3)) &&
    kept.w * kept.h <= MAX_AREA_RATIO * fresh.w * fresh.h
  ) {
    return kept;
  }
  return { ...fresh, zoom };
}

/** The same window seen from a layer moved by `offset`: what of the layer falls in the window. */
export function shiftedWindow(b: Box, offset: Point): Box {
  return { x: b.x - offset.x, y: b.y - offset.y, w: b.w, h: b.h };
}
