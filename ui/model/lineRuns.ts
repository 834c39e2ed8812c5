// A long line of text written in runs. WebKit lays out an SVG text in time
// that grows with the square of the length of each of its text nodes (a line
// of 1,000 characters takes about 100 ms, one of 4,000 more than a second, and
// as long again to rasterise in an SVG image; Chromium grows about linearly),
// and a single word of a shape or a connector's label may hold a million
// characters. So the canvas and the SVG writer cut a line longer than
// LONG_LINE into runs of a few dozen characters, each a text node of its own
// in the same text element (a tspan without a position in a written SVG),
// which the browser lays out one after another. A run is shaped on its own:
// kerning and ligatures break where it ends, and the rest of the line shifts.
// So a line up to LONG_LINE is drawn and written whole, and runs end after
// white space where there is any near, inside a word only where there is
// none. Pure.

/**
 * A line longer than this, in UTF-16 code units, is written in runs; one up
 * to this long is written whole (bench/long-lines.mjs measures both).
 */
export const LONG_LINE = 1000;
/** Code units per run, about; a run never ends inside a character. */
export const RUN_LENGTH = 32;
/** A run goes on to the white space that ends its word up to this long; a longer word is cut. */
export const MAX_RUN = 4 * RUN_LENGTH;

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

const WHITE = /\s/g;

/**
 * Where the runs of `text` begin, and its length last: 0, b1, b2, …, text.length.
 * A run ends after the first white space at or past `length` code units from
 * its start, when that keeps it within MAX_RUN; else after the last white
 * space within its first `length` code units; else (inside a long word) after
 * `length` code units. A run that would end inside a character is stretched
 * to its end (by at most 32 more).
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
      const limit = Math.min(text.length, end + MAX_STRETCH);
      while (end < limit && continuesCharacter(text, end)) end++;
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
