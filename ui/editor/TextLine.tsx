// One line of text of the drawing: a shape's line or a connector's label. A
// short line is one text node; a longer one is drawn in runs (lineRuns), of
// which only those that meet the part of the page near the view (the span,
// in the line's own x units) are drawn (textRuns, measureText).
import type { CSSProperties, JSX } from "react";
import { lineRuns } from "../model/lineRuns";
import { measuredRuns } from "./measureText";
import type { TextFont } from "./measureText";
import { CANVAS_WHOLE_LINE, drawnRuns } from "./textRuns";
import type { Span, TextAnchor } from "./textRuns";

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
  let key: string | undefined;
  if (text.length > CANVAS_WHOLE_LINE) {
    // A long line at size 0 shows nothing; laying it out would still cost.
    if (font.size === 0) return null;
    const measured = span ? measuredRuns(text, font) : null;
    if (span && measured) {
      const d = drawnRuns(text, measured.bounds, measured.edges, x, anchor, span.from, span.to);
      if (d.runs.length === 0) return null;
      content = d.runs;
      at = d.x;
      drawnAnchor = d.anchor;
      // Other runs make a new text element: WebKit lays out fresh runs in time that grows with
      // their number, but runs changed in place in time that grows with its square.
      key = `${d.x}:${d.runs.length}`;
    } else {
      content = lineRuns(text);
    }
  }
  return (
    <text
      key={key}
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
