// A long line of text drawn in runs. A browser lays out an SVG text in time
// that grows with the square of the length of each of its text nodes (WebKit
// takes seconds for a few thousand characters), and a single word of a shape
// or a connector's label may hold a million. So a long line is cut into runs
// of a few dozen characters, each its own text node in the same text element,
// and only the runs that lie in the part of the page near the view are drawn.
// Where each run lies comes from its measured width (measureText). Pure: no
// DOM, no React.

/** A line longer than this, in UTF-16 code units, is drawn in runs. */
export const LONG_LINE = 128;
/** Code units per run, about; a run never ends inside a character. */
export const RUN_LENGTH = 32;
/**
 * Runs of one line drawn at most: more than this many runs within the part
 * of the page near the view means glyphs far narrower than a pixel (or of no
 * width at all), which show nothing that fewer of them would not.
 */
export const MAX_DRAWN_RUNS = 1024;

/**
 * The size an SVG text takes when its font size is not a positive length: a
 * negative size is no valid value, so the browser's default medium size applies.
 */
const DEFAULT_FONT_SIZE = 16;

/** The size a text is drawn at: its own when positive, else the default; 0 for 0, which draws nothing. */
export function drawnFontSize(size: number): number {
  if (size === 0) return 0;
  return size > 0 && Number.isFinite(size) ? size : DEFAULT_FONT_SIZE;
}

/**
 * True for a code unit that continues the character before it: a low
 * surrogate, a combining mark, a joiner or a variation selector, or anything
 * right after a zero-width joiner.
 */
function continuesCharacter(text: string, i: number): boolean {
  const c = text.charCodeAt(i);
  if ((c >= 0xdc00 && c <= 0xdfff) || text.charCodeAt(i - 1) === 0x200d) return true;
  if (c < 0x300) return false;
  return CONTINUING.test(String.fromCodePoint(text.codePointAt(i)!));
}

const CONTINUING = /^[\p{M}\u200c\u200d\ufe00-\ufe0f\u{e0100}-\u{e01ef}]$/u;

/** At most this far past a run's length, a run ends even inside a character (a run of marks without end). */
const MAX_STRETCH = 32;

/**
 * Where the runs of `text` begin, and its length last: 0, b1, b2, …, text.length.
 * Each run holds `length` code units, stretched to the end of the character it
 * would otherwise cut (by at most 32 more).
 */
export function runBounds(text: string, length = RUN_LENGTH): number[] {
  const out = [0];
  let at = 0;
  while (at < text.length) {
    let end = Math.min(text.length, at + length);
    const limit = Math.min(text.length, end + MAX_STRETCH);
    while (end < limit && continuesCharacter(text, end)) end++;
    out.push(end);
    at = end;
  }
  return out;
}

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
