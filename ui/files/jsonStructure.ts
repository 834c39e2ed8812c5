// A linear pass over JSON text that measures its structure (how deep its
// arrays and objects nest, how many values it holds) without building it, and
// stops as soon as a bound is passed. The script engine's JSON parser builds
// whatever the text describes: a few megabytes of brackets or of "{}," make
// tens of millions of values, which takes seconds to minutes and gigabytes
// before anything could look at the result.
//
// The pass does not check the text: on valid JSON it counts exactly what the
// parser would build; on text that is not JSON it goes on counting the values
// it meets, so such a text may be called too large where the parser would
// call it malformed. Either way it is refused.

/** How deep a text may nest, and how many values it may hold. */
export interface JsonStructureBounds {
  readonly depth: number;
  readonly values: number;
}

/** Which bound a text passes. */
export type JsonStructureExcess = "depth" | "values";

const TAB = 0x09;
const LINE_FEED = 0x0a;
const CARRIAGE_RETURN = 0x0d;
const SPACE = 0x20;
const QUOTE = 0x22;
const COMMA = 0x2c;
const COLON = 0x3a;
const OPEN_BRACKET = 0x5b;
const BACKSLASH = 0x5c;
const CLOSE_BRACKET = 0x5d;
const OPEN_BRACE = 0x7b;
const CLOSE_BRACE = 0x7d;

/** True for the characters that end a number or a literal (true, false, null). */
function endsScalar(c: number): boolean {
  return (
    c === COMMA ||
    c === CLOSE_BRACKET ||
    c === CLOSE_BRACE ||
    c === COLON ||
    c === QUOTE ||
    c === OPEN_BRACKET ||
    c === OPEN_BRACE ||
    c === SPACE ||
    c === LINE_FEED ||
    c === CARRIAGE_RETURN ||
    c === TAB
  );
}

/**
 * The first bound that the JSON text passes, or null when it stays within
 * both. A value is an object, an array, a text, a number or a literal; the
 * names of an object's members are not values. The top-level value is at
 * depth 0 when it is a number, a text or a literal, and an object or array
 * at depth 1; each container inside another is one deeper.
 */
export function jsonStructureExcess(text: string, bounds: JsonStructureBounds): JsonStructureExcess | null {
  const n = text.length;
  // Whether the container open at each depth is an object (1) or an array (0).
  const inObject = new Uint8Array(bounds.depth + 1);
  let depth = 0;
  let values = 0;
  // True where a text would be a member's name rather than a value.
  let nameNext = false;
  let i = 0;
  while (i < n) {
    const c = text.charCodeAt(i);
    if (c === SPACE || c === LINE_FEED || c === CARRIAGE_RETURN || c === TAB) {
      i++;
    } else if (c === QUOTE) {
      // The text runs to the next quotation mark that no backslash escapes.
      i++;
      while (i < n) {
        const d = text.charCodeAt(i);
        if (d === QUOTE) break;
        i += d === BACKSLASH ? 2 : 1;
      }
      i++;
      if (!nameNext && ++values > bounds.values) return "values";
    } else if (c === OPEN_BRACE || c === OPEN_BRACKET) {
      if (++values > bounds.values) return "values";
      if (++depth > bounds.depth) return "depth";
      inObject[depth] = c === OPEN_BRACE ? 1 : 0;
      nameNext = c === OPEN_BRACE;
      i++;
    } else if (c === CLOSE_BRACE || c === CLOSE_BRACKET) {
      if (depth > 0) depth--;
      nameNext = false;
      i++;
    } else if (c === COMMA) {
      nameNext = inObject[depth] === 1;
      i++;
    } else if (c === COLON) {
      nameNext = false;
      i++;
    } else {
      // A number or a literal, up to the next character that ends it.
      if (++values > bounds.values) return "values";
      i++;
      while (i < n && !endsScalar(text.charCodeAt(i))) i++;
    }
  }
  return null;
}
