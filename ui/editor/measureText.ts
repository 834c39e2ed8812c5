// The runs of a long line of text with their widths, measured in a 2D canvas
// with the font the drawing uses, so that the canvas can tell which runs lie
// near the view (textRuns). Each run is measured once per text and font; the
// answers are remembered for the long lines drawn lately.
import { runBounds } from "../model/lineRuns";

export interface TextFont {
  family: string;
  size: number;
  weight?: number;
  style?: string;
}

export interface MeasuredRuns {
  /** Where each run begins in the text, and the text's length last. */
  bounds: readonly number[];
  /** The left edge of each run from the line's start, and the line's width last, at the drawn size. */
  edges: Float64Array;
}

/** Size at which runs are measured; widths scale with the font size. */
const MEASURE_SIZE = 100;
/** Long lines whose measurements are kept. */
const KEPT_LINES = 1024;

interface KeptLine {
  bounds: number[];
  /** Edges at a font size of 1, by font. */
  edges: Map<string, Float64Array>;
}

let context: CanvasRenderingContext2D | null | undefined;
const kept = new Map<string, KeptLine>();

function measuringContext(): CanvasRenderingContext2D | null {
  if (context === undefined) context = typeof document === "undefined" ? null : document.createElement("canvas").getContext("2d");
  return context;
}

/**
 * Sets the context's font, falling back as the drawing does when a part of it
 * is no valid value: the weight to normal, then the family to sans-serif.
 */
function setFont(c: CanvasRenderingContext2D, font: TextFont): void {
  const style = font.style === "italic" ? "italic" : "normal";
  const tries = [
    `${style} ${font.weight ?? 400} ${MEASURE_SIZE}px ${font.family}`,
    `${style} ${MEASURE_SIZE}px ${font.family}`,
    `${style} ${MEASURE_SIZE}px sans-serif`,
  ];
  for (const value of tries) {
    // A value the context cannot read leaves its font as it was: start from one that no text uses.
    c.font = `${MEASURE_SIZE}px tq-unset`;
    c.font = value;
    if (!c.font.includes("tq-unset")) return;
  }
}

/** Edges at a font size of 1. */
function measure(c: CanvasRenderingContext2D, text: string, bounds: readonly number[], font: TextFont): Float64Array {
  setFont(c, font);
  const edges = new Float64Array(bounds.length);
  let at = 0;
  for (let k = 0; k + 1 < bounds.length; k++) {
    at += c.measureText(text.slice(bounds[k], bounds[k + 1])).width / MEASURE_SIZE;
    edges[k + 1] = at;
  }
  return edges;
}

/** The runs of `text` and where they lie, in the font; none without a canvas to measure with. */
export function measuredRuns(text: string, font: TextFont): MeasuredRuns | null {
  const c = measuringContext();
  if (!c) return null;
  let line = kept.get(text);
  if (!line) {
    if (kept.size >= KEPT_LINES) kept.clear();
    line = { bounds: runBounds(text), edges: new Map() };
    kept.set(text, line);
  }
  const fontKey = `${font.style ?? ""}|${font.weight ?? ""}|${font.family}`;
  let unit = line.edges.get(fontKey);
  if (!unit) {
    unit = measure(c, text, line.bounds, font);
    line.edges.set(fontKey, unit);
  }
  const size = font.size;
  const edges = new Float64Array(unit.length);
  for (let k = 0; k < unit.length; k++) edges[k] = unit[k] * size;
  return { bounds: line.bounds, edges };
}
