// A long line of text written in runs. A browser lays out an SVG text in time
// that grows with the square of the length of each of its text nodes (WebKit
// takes seconds for a few thousand characters, and far longer to rasterise an
// SVG image holding them), and a single word of a shape or a connector's label
// may hold a million characters. So the canvas and the SVG writer cut a long
// line into runs of a few dozen characters, each a text node of its own in the
// same text element (a tspan without a position in a written SVG), which the
// browser lays out one after another as it would the whole line. Pure.

/** A line longer than this, in UTF-16 code units, is written in runs. */
export const LONG_LINE = 128;
/** Code units per run, about; a run never ends inside a character. */
export const RUN_LENGTH = 32;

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

/** The runs of `text`, in order; a line no longer than LONG_LINE is one run. */
export function lineRuns(text: string): string[] {
  if (text.length <= LONG_LINE) return [text];
  const bounds = runBounds(text);
  return bounds.slice(1).map((end, k) => text.slice(bounds[k], end));
}
