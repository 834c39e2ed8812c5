// Which runs of a long line of text the canvas draws (a long line is cut into
// runs of a few dozen characters, each its own text node: lineRuns): only
// those that lie in the part of the page near the view, placed by their
// measured widths (measureText). Pure: no DOM, no React.
import type { Box } from "../model/geometry";

/**
 * The canvas draws a line up to this long (UTF-16 code units) whole, and a
 * longer one in runs, of which only those near the view. WebKit lays out a
 * text node in time that grows with the square of its length, and lays out
 * again every text of a layer when anything in that layer changes (a shape
 * dragged out of it, put back, undone), so a line drawn whole costs far more
 * than the same characters in runs; runs end after blanks, so the line looks
 * the same.
 */
export const CANVAS_WHOLE_LINE = 128;

/**
 * Runs of one line drawn at most: more than this many runs within the part
 * of the page near the view means glyphs far narrower than a pixel (or of no
 * width at all), which show nothing that fewer of them would not.
 */
export const MAX_DRAWN_RUNS = 1024;

/**
 * The runs that meet the span [from, to] of a line whose run k spans
 * [start + edges[k], start + edges[k + 1]]: the first run and the run after
 * the last, as [first, end). `edges` rises (widths are never negative).
 */
export function runsWithin(edges: ArrayLike<number>, start: number, from: number, to: number): [number, number] {
  const runs = edges.length - 1;
  if (!(to >= from) || runs <= 0) return [0, 0];
  // The first run whose right edge reaches `from`.
  let lo = 0;
  let hi = runs;
  while (lo < hi) {
    const mid = (lo + hi) >>> 1;
    if (start + edges[mid + 1] < from) lo = mid + 1;
    else hi = mid;
  }
  const first = lo;
  // The first run whose left edge lies past `to`.
  hi = runs;
  while (lo < hi) {
    const mid = (lo + hi) >>> 1;
    if (start + edges[mid] <= to) lo = mid + 1;
    else hi = mid;
  }
  return [first, Math.max(first, lo)];
}

export type TextAnchor = "start" | "middle" | "end";

/** What of a long line to draw: its runs from `first` to `end`, the first starting at `x`, or the whole line as placed. */
export interface DrawnRuns {
  /** The texts of the runs drawn, in order. */
  runs: string[];
  x: number;
  anchor: TextAnchor;
}

/**
 * The runs of a line placed at `x` with `anchor` that meet [from, to] (in
 * the same units as x), given the run bounds and the measured edges (each
 * run's left edge from the line's start, and the line's width last). When
 * every run meets the span the line is drawn as placed; otherwise the runs
 * drawn start at their measured place.
 */
export function drawnRuns(text: string, bounds: readonly number[], edges: ArrayLike<number>, x: number, anchor: TextAnchor, from: number, to: number): DrawnRuns {
  const runs = bounds.length - 1;
  const width = edges[runs];
  const start = anchor === "start" ? x : anchor === "end" ? x - width : x - width / 2;
  let [first, end] = runsWithin(edges, start, from, to);
  if (first === 0 && end === runs && runs <= MAX_DRAWN_RUNS) {
    return { runs: pieces(text, bounds, 0, runs), x, anchor };
  }
  end = Math.min(end, first + MAX_DRAWN_RUNS);
  return { runs: pieces(text, bounds, first, end), x: start + edges[first], anchor: "start" };
}

function pieces(text: string, bounds: readonly number[], first: number, end: number): string[] {
  const out = new Array<string>(end - first);
  for (let k = first; k < end; k++) out[k - first] = text.slice(bounds[k], bounds[k + 1]);
  return out;
}

/** The x range of the page near the view, in the units of a line's x. */
export interface Span {
  from: number;
  to: number;
}

/** The x range of `near` (a page box), or none when it is unbounded (the whole page is drawn). */
export function pageSpan(near: Box | undefined): Span | null {
  if (!near || !Number.isFinite(near.x) || !Number.isFinite(near.w)) return null;
  return { from: near.x, to: near.x + near.w };
}

/**
 * The x range of `near` in the coordinates of a shape rotated by `rotation`
 * degrees about its box's centre, with its box's corner at the origin: the
 * range of the box's corners seen from the shape.
 */
export function rotatedSpan(near: Box | undefined, shape: Box, rotation: number): Span | null {
  const page = pageSpan(near);
  if (!page || !near || !Number.isFinite(near.y) || !Number.isFinite(near.h)) return page;
  const t = (-rotation * Math.PI) / 180;
  const cos = Math.cos(t);
  const sin = Math.sin(t);
  const cx = shape.x + shape.w / 2;
  const cy = shape.y + shape.h / 2;
  let from = Infinity;
  let to = -Infinity;
  for (const px of [near.x, near.x + near.w]) {
    for (const py of [near.y, near.y + near.h]) {
      const lx = (px - cx) * cos - (py - cy) * sin + shape.w / 2;
      if (lx < from) from = lx;
      if (lx > to) to = lx;
    }
  }
  return { from, to };
}
