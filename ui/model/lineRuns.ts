// A long line of text written in runs. WebKit lays out an SVG text in time
// that grows with the square of the length of each of its text nodes (a line
// of 1,000 characters takes about 100 ms, one of 4,000 more than a second, and
// as long again to rasterise in an SVG image; Chromium grows about linearly),
// and a single word of a shape or a connector's label may hold a million
// characters. So the SVG writer cuts a line longer than LONG_LINE into runs
// of a few dozen characters, each a text node of its own in the same text
// element (a tspan without a position), which the browser lays out one after
// another; the canvas does the same past a shorter length (CANVAS_WHOLE_LINE,
// in the editor). A run is shaped on its own: kerning and ligatures break
// where it ends, and the rest of the line shifts. So a written line up to
// LONG_LINE is whole, and runs end after white space where there is any
// near, inside a word only where there is none, and never inside a grapheme
// cluster. Pure.

/**
 * A line longer than this, in UTF-16 code units, is written in runs; one up
 * to this long is written whole (bench/long-lines.mjs measures both).
 */
export const LONG_LINE = 1000;
/** Code units per run, about; a run never ends inside a grapheme cluster. */
export const RUN_LENGTH = 32;
/** A run goes on to the white space that ends its word up to this long; a longer word is cut. */
export const MAX_RUN = 4 * RUN_LENGTH;

/**
 * A grapheme cluster longer than this, in code units, may be cut between two
 * of its code points: only marks piled on one character without end make
 * one, and a text node that long costs the engine as much as a long line.
 */
export const MAX_CLUSTER = 2048;

const graphemes = typeof Intl !== "undefined" && "Segmenter" in Intl ? new Intl.Segmenter(undefined, { granularity: "grapheme" }) : null;

const isHigh = (c: number) => c >= 0xd800 && c <= 0xdbff;
const isLow = (c: number) => c >= 0xdc00 && c <= 0xdfff;

/** Characters that always start a grapheme cluster, unless the one before holds it (below). */
const STARTS = /^[\p{L}\p{N}\p{P}\p{S}\p{Zs}]$/u;
/** Letters and symbols that join the cluster before them: halfwidth voicing marks, Thai and Lao AM, skin tones, regional indicators, Hangul jamo. */
const JOINS = /^[\uff9e\uff9f\u0e33\u0eb3\u{1f3fb}-\u{1f3ff}\u{1f1e6}-\u{1f1ff}\u1100-\u11ff\ua960-\ua97f\ud7b0-\ud7ff]$/u;
/** Characters that may hold the next one in their cluster: marks, joiners and format characters, the letters that prefix a cluster, Hangul jamo. */
const HOLDS = /^[\p{M}\p{Cf}\u0d4e\u{111c2}\u{111c3}\u{1193f}\u{11941}\u{11a3a}\u{11a84}-\u{11a89}\u{11d46}\u{11f02}\u1100-\u11ff\ua960-\ua97f\ud7b0-\ud7ff]$/u;

/** The code point that ends at `i` − 1, as a text. */
function pointBefore(text: string, i: number): string {
  const c = text.charCodeAt(i - 1);
  return isLow(c) && i >= 2 && isHigh(text.charCodeAt(i - 2)) ? text.slice(i - 2, i) : text[i - 1];
}

/**
 * True when a grapheme cluster certainly ends at `i` (0 < i < text.length),
 * by the two characters around it; false when only a segmenter can tell.
 * Spares the segmenter almost every run's end of most scripts.
 */
function surelyEnds(text: string, i: number): boolean {
  const before = text.charCodeAt(i - 1);
  const after = text.charCodeAt(i);
  if (before < 0x300 && after < 0x300) return !(before === 0x0d && after === 0x0a);
  if (isLow(after) && isHigh(before)) return false;
  const next = String.fromCodePoint(text.codePointAt(i)!);
  if (!STARTS.test(next) || JOINS.test(next)) return false;
  return !HOLDS.test(pointBefore(text, i));
}

/** `end`, or one more when it falls between the two halves of a surrogate pair. */
function codePointEnd(text: string, end: number): number {
  return end < text.length && isLow(text.charCodeAt(end)) && isHigh(text.charCodeAt(end - 1)) ? end + 1 : end;
}

/** True for a code unit that continues the character before it (without a segmenter): a mark, a joiner, a selector, or anything after a joiner. */
function continuesCharacter(text: string, i: number): boolean {
  const c = text.charCodeAt(i);
  if (isLow(c) || text.charCodeAt(i - 1) === 0x200d) return true;
  if (c < 0x300) return false;
  return CONTINUING.test(String.fromCodePoint(text.codePointAt(i)!));
}

const CONTINUING = /^[\p{M}\u200c\u200d\ufe00-\ufe0f\u{e0100}-\u{e01ef}]$/u;

/**
 * The first end of a grapheme cluster at or after `end` (start < end), in a run that starts at `start`, itself where a cluster
 * starts. When no cluster ends within MAX_CLUSTER code units past `end`, the
 * answer is −s for an `s` past `end` before which none ends.
 */
function clusterEnd(text: string, start: number, end: number): number {
  if (end >= text.length || surelyEnds(text, end)) return end;
  if (graphemes) {
    // Segment from the last place before `end` where a cluster surely starts.
    let from = end - 1;
    while (from > start && !surelyEnds(text, from)) from--;
    for (let ahead = 64; ; ahead *= 4) {
      const stop = codePointEnd(text, Math.min(text.length, end + ahead));
      for (const s of graphemes.segment(text.slice(from, stop))) {
        if (from + s.index >= end) return from + s.index;
      }
      if (stop - end > MAX_CLUSTER) return -stop;
      if (stop === text.length) return text.length;
    }
  }
  const limit = Math.min(text.length, end + MAX_CLUSTER);
  let at = end;
  while (at < limit && continuesCharacter(text, at)) at++;
  return at < limit || at === text.length ? at : -limit;
}

const WHITE = /\s/g;

/**
 * Where the runs of `text` begin, and its length last: 0, b1, b2, …, text.length.
 * A run ends after the first white space at or past `length` code units from
 * its start, when that keeps it within MAX_RUN; else after the last white
 * space within its first `length` code units; else (inside a long word) after
 * `length` code units. A run that would end inside a grapheme cluster goes on
 * to the cluster's end.
 */
export function runBounds(text: string, length = RUN_LENGTH): number[] {
  const out = [0];
  // The first white space at or after `from` (text.length for none), kept
  // with where its search began, so that a long word is searched once.
  let searched = Infinity;
  let white = -1;
  const whiteFrom = (from: number): number => {
    if (from >= searched && from <= white) return white;
    WHITE.lastIndex = from;
    searched = from;
    white = WHITE.exec(text)?.index ?? text.length;
    return white;
  };
  // No cluster ends before this (past the last run's end): inside a cluster longer than MAX_CLUSTER.
  let noEndBefore = -1;
  let at = 0;
  while (at < text.length) {
    let end = at + length;
    if (end >= text.length) end = text.length;
    else {
      const after = whiteFrom(end - 1);
      if (after < text.length && after < at + MAX_RUN) end = after + 1;
      else {
        let before = -1;
        for (let w = whiteFrom(at); w < end - 1; w = whiteFrom(w + 1)) before = w;
        if (before >= 0) end = before + 1;
      }
      // A run never ends inside a grapheme cluster, nor, in one longer than MAX_CLUSTER, inside a surrogate pair.
      if (end < noEndBefore) end = codePointEnd(text, end);
      else {
        const e = clusterEnd(text, at, end);
        if (e >= 0) end = e;
        else {
          noEndBefore = -e;
          end = codePointEnd(text, end);
        }
      }
    }
    out.push(end);
    at = end;
  }
  return out;
}

/** The runs of `text`, in order; a line no longer than LONG_LINE is one run. */
export function lineRuns(text: string): string[] {
  if (text.length <= LONG_LINE) return [text];
  const bounds = runBounds(text);
  return bounds.slice(1).map((end, k) => text.slice(bounds[k], end));
}
