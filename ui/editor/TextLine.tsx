// One line of text of the drawing: a shape's line or a connector's label. A
// line of ordinary length is one text node; a long one is drawn in runs
// (lineRuns), of which only those that meet the part of the page near the
// view (the span, in the line's own x units) are drawn (textRuns, measureText).
import type { CSSProperties, JSX } from "react";
import type { Box } from "../model/geometry";
import { measuredRuns } from "./measureText";
import type { TextFont } from "./measureText";
import { LONG_LINE, lineRuns } from "../model/lineRuns";
import { drawnFontSize, drawnRuns } from "./textRuns";
import type { TextAnchor } from "./textRuns";

/** The x range of the page near the view, in the units of a line's x. */
export interface Span {
  from: number;
  to: number;
}

const PRE: CSSProperties = { whiteSpace: "pre" };

export interface TextLineProps {
  text: string;
  x: number;
  y: number;
  anchor: TextAnchor;
  font: TextFont;
  fill: string;
  /** Keeps every blank of the text (white-space: pre). */
  pre?: boolean;
  /** Where the view is; none to draw the whole line. */
  span: Span | null;
}

export function TextLine({ text, x, y, anchor, font, fill, pre = false, span }: TextLineProps): JSX.Element | null {
  let content: string | string[] = text;
  let at = x;
  let drawnAnchor = anchor;
  if (text.length > LONG_LINE) {
    // A long line at size 0 shows nothing; laying it out would still cost.
    if (drawnFontSize(font.size) === 0) return null;
    const measured = span ? measuredRuns(text, font) : null;
    if (span && measured) {
      const d = drawnRuns(text, measured.bounds, measured.edges, x, anchor, span.from, span.to);
      if (d.runs.length === 0) return null;
      content = d.runs;
      at = d.x;
      drawnAnchor = d.anchor;
    } else {
      content = lineRuns(text);
    }
  }
  return (
    <text
      x={at}
      y={y}
      textAnchor={drawnAnchor}
      dominantBaseline="central"
      fontFamily={font.family}
      fontSize={font.size}
      fontWeight={font.weight}
      fontStyle={font.style}
      fill={fill}
      style={pre ? PRE : undefined}
    >
      {content}
    </text>
  );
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
