// Boxes that hold everything the canvas draws for an object: a shape's
// outline with its stroke, rotation and text (which may spill out of the
// box), a connector's route with its stubs, bend, arrowheads and label.
// They are generous rather than exact: they only decide which objects are
// near enough to the view to be drawn. Pure: no DOM, no React.
import type { Box, Connector, Shape } from "../model/document";
import { ARROW_HEAD_SIZE, CURVE_BEND, ELBOW_STUB, LINE_HEIGHT_FACTOR, TEXT_INSET, TEXT_WRAP_PADDING, wrapText } from "../model/geometry";
import { drawnConnector, drawnShape } from "../model/drawnStyle";

/** Width allowed per character of text, as a fraction of the font size: wider than any usual glyph. */
const GLYPH_WIDTH = 1;
/** Extra room on every side for anti-aliasing and rounding. */
const SLACK = 2;

/** Left, top, right and bottom of a drawing. */
export type Extent = readonly [number, number, number, number];

function clean(v: number): number {
  return Number.isFinite(v) ? Math.abs(v) : 0;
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
    // The lines as drawn, at the size they are drawn at.
    const size = drawnShape(s).style.fontSize;
    const f = clean(size);
    const lines = wrapText(s.text, size, w - TEXT_WRAP_PADDING);
    let chars = 0;
    for (const line of lines) chars = Math.max(chars, line.length);
    const tw = chars * f * GLYPH_WIDTH;
    const th = (lines.length * LINE_HEIGHT_FACTOR + 1) * f;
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
    const f = clean(drawnConnector(c).style.fontSize);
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
