// Boxes that hold everything the canvas draws for an object: a shape's
// outline with its stroke, rotation and text (which may spill out of the
// box), a connector's route with its stubs, bend, arrowheads and label.
// They are generous rather than exact: they only decide which objects are
// near enough to the view to be drawn. Pure: no DOM, no React.
import type { Box, Connector, Shape } from "../model/document";
import { ARROW_HEAD_SIZE, CURVE_BEND, ELBOW_STUB, LINE_HEIGHT_FACTOR, lineCapacity, MAX_TEXT_LINES, TEXT_INSET, TEXT_WRAP_PADDING } from "../model/geometry";

/** Width allowed per character of text, as a fraction of the font size: wider than any usual glyph. */
const GLYPH_WIDTH = 1;
/** Extra room on every side for anti-aliasing and rounding. */
const SLACK = 2;

/** Left, top, right and bottom of a drawing. */
export type Extent = readonly [number, number, number, number];

function clean(v: number): number {
  return Number.isFinite(v) ? Math.abs(v) : 0;
}

/** Length of the longest run of characters without white space. */
function longestWord(text: string): number {
  let best = 0;
  let run = 0;
  for (let i = 0; i < text.length; i++) {
    const c = text.charCodeAt(i);
    // Space, tab, line breaks, and every other white space a wrap may break at, counted as breaks.
    if (c <= 32 || c === 0xa0 || c === 0x1680 || (c >= 0x2000 && c <= 0x200a) || c === 0x2028 || c === 0x2029 || c === 0x202f || c === 0x205f || c === 0x3000 || c === 0xfeff) {
      run = 0;
    } else if (++run > best) best = run;
  }
  return best;
}

/** The drawing extent of a shape, in page units. */
export function shapeExtent(s: Shape): Extent {
  const out = new Float64Array(4);
  writeShapeExtent(s, out, 0);
  return [out[0], out[1], out[2], out[3]];
}

/** Writes the drawing extent of a shape into `out` at 4 × `i`: left, top, right, bottom. */
export function writeShapeExtent(s: Shape, out: Float64Array, i: number): void {
  const w = s.w;
  const h = s.h;
  let x0 = Math.min(0, w);
  let y0 = Math.min(0, h);
  let x1 = Math.max(0, w);
  let y1 = Math.max(0, h);
  if (s.text !== "") {
    const f = clean(s.style.fontSize);
    const capacity = lineCapacity(f, w - TEXT_WRAP_PADDING);
    const len = s.text.length;
    // A line is a single over-long word or holds at most `capacity` characters.
    const chars = Math.min(len, Math.max(Number.isFinite(capacity) ? capacity : len, longestWord(s.text)));
    const tw = chars * f * GLYPH_WIDTH;
    // Greedy wrapping fills at least half of every line but a paragraph's last.
    let paragraphs = 1;
    for (let i = 0; i < len; i++) if (s.text.charCodeAt(i) === 10) paragraphs++;
    const lines = Math.min(MAX_TEXT_LINES, paragraphs + (Number.isFinite(capacity) ? 2 * Math.ceil(len / capacity) : 0));
    const th = (lines * LINE_HEIGHT_FACTOR + 1) * f;
    const align = s.style.align;
    const ax = align === "left" ? TEXT_INSET : align === "right" ? w - TEXT_INSET : w / 2;
    const tx0 = align === "left" ? ax : align === "right" ? ax - tw : ax - tw / 2;
    x0 = Math.min(x0, tx0);
    x1 = Math.max(x1, tx0 + tw);
    y0 = Math.min(y0, h / 2 - th / 2);
    y1 = Math.max(y1, h / 2 + th / 2);
  }
  const pad = clean(s.style.strokeWidth) / 2 + SLACK;
  const k = 4 * i;
  if (s.rotation % 360 !== 0) {
    // Rotated about the box's centre: anything drawn lies within the circle through the extent's farthest corner.
    const cx = w / 2;
    const cy = h / 2;
    const r = Math.hypot(Math.max(cx - x0, x1 - cx), Math.max(cy - y0, y1 - cy)) + pad;
    out[k] = s.x + cx - r;
    out[k + 1] = s.y + cy - r;
    out[k + 2] = s.x + cx + r;
    out[k + 3] = s.y + cy + r;
  } else {
    out[k] = s.x + x0 - pad;
    out[k + 1] = s.y + y0 - pad;
    out[k + 2] = s.x + x1 + pad;
    out[k + 3] = s.y + y1 + pad;
  }
}

/**
 * The drawing extent of a connector between the boxes of its two shapes: a
 * route runs between points on the boxes' edges, through stubs and a curve's
 * control point at most 36 units out, so it stays within the two boxes grown
 * by that much; arrowheads, the line's width and the label add to it.
 */
export function connectorExtent(c: Connector, a: Box, b: Box): Extent {
  const out = new Float64Array(4);
  writeConnectorExtent(c, a, b, out, 0);
  return [out[0], out[1], out[2], out[3]];
}

/** Writes the drawing extent of a connector into `out` at 4 × `i`: left, top, right, bottom. */
export function writeConnectorExtent(c: Connector, a: Box, b: Box, out: Float64Array, i: number): void {
  const reach = Math.max(ELBOW_STUB, CURVE_BEND) + ARROW_HEAD_SIZE + clean(c.style.strokeWidth) / 2 + SLACK;
  let px = reach;
  let py = reach;
  if (c.label !== "") {
    const f = clean(c.style.fontSize);
    // Centred on a point of the route.
    px += (c.label.length * f * GLYPH_WIDTH) / 2;
    py += f;
  }
  const k = 4 * i;
  out[k] = Math.min(a.x, a.x + a.w, b.x, b.x + b.w) - px;
  out[k + 1] = Math.min(a.y, a.y + a.h, b.y, b.y + b.h) - py;
  out[k + 2] = Math.max(a.x, a.x + a.w, b.x, b.x + b.w) + px;
  out[k + 3] = Math.max(a.y, a.y + a.h, b.y, b.y + b.h) + py;
}
