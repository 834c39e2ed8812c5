// One line of text of the drawing: a shape's line or a connector's label. A
// short line is one text node; a longer one is drawn in runs (lineRuns), of
// which at first only those that meet the part of the page near the view (the
// span, in the line's own x units) are drawn (textRuns, measureText), and the
// rest a few frames later, unless the line is very long (lineCompletion).
import type { CSSProperties, JSX } from "react";
import { lineRuns } from "../model/lineRuns";
import { MAX_COMPLETED_RUNS, useCompletedLine } from "./lineCompletion";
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

export function TextLine(props: TextLineProps): JSX.Element | null {
  return props.text.length > CANVAS_WHOLE_LINE ? <LongTextLine {...props} /> : <TextElement {...props} content={props.text} />;
}

function LongTextLine({ text, x, anchor, font, span, ...rest }: TextLineProps): JSX.Element | null {
  // A long line at size 0 shows nothing; laying it out would still cost.
  const measured = span && font.size !== 0 ? measuredRuns(text, font) : null;
  const runs = measured ? measured.bounds.length - 1 : 0;
  const whole = useCompletedLine(runs, measured !== null, runs <= MAX_COMPLETED_RUNS ? `${x} ${rest.y} ${anchor} ${text}` : "");
  if (font.size === 0) return null;
  if (!span || !measured) return <TextElement {...rest} text={text} x={x} anchor={anchor} font={font} span={span} content={lineRuns(text)} />;
  const [from, to] = whole ? [-Infinity, Infinity] : [span.from, span.to];
  const d = drawnRuns(text, measured.bounds, measured.edges, x, anchor, from, to);
  if (d.runs.length === 0) return null;
  // Other runs make a new text element: WebKit lays out fresh runs in time that grows with
  // their number, but runs changed in place in time that grows with its square.
  return <TextElement key={`${d.x}:${d.runs.length}`} {...rest} text={text} x={d.x} anchor={d.anchor} font={font} span={span} content={d.runs} />;
}

function TextElement({ content, x, y, anchor, font, fill, pre = false }: TextLineProps & { content: string | string[] }): JSX.Element {
  return (
    <text
      x={x}
      y={y}
      textAnchor={anchor}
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
