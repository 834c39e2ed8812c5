// The SVG writer: one page of a document as the text of a standalone SVG
// document. It is the single drawing of a page for everything that leaves the
// editor (SVG, PNG and PDF exports and printing), drawn with the same outlines,
// routes, arrowheads and text placement as the canvas, without the editor's
// decorations (grid, selection, guides, previews).
import { pageConnectors, pageShapes } from "../model/document";
import type { Page, Shape } from "../model/document";
import { drawnConnector, drawnShape } from "../model/drawnStyle";
import {
  ARROW_HEAD_SIZE,
  NOTE_FOLD_FILL,
  arrowHeadPath,
  contentBounds,
  escapeXml,
  fmt,
  foldPath,
  outlinePath,
  placeShapeText,
  routeAmong,
  routePath,
  shapeIndex,
} from "../model/geometry";
import type { Box } from "../model/geometry";
import { LONG_LINE, lineRuns } from "../model/lineRuns";

export const SVG_NAMESPACE = "http://www.w3.org/2000/svg";

/** Margin added around the content when no padding is given. */
export const DEFAULT_PADDING = 32;

export interface SvgOptions {
  /** Margin around the content, in page units (32 when absent; an explicit 0 stays 0). */
  padding?: number;
  /** Frame the drawing on the visible shapes only instead of on the page. */
  cropToContent?: boolean;
}

/**
 * The box the SVG shows: the page rectangle united with the visible shapes'
 * box grown by the padding, or with `cropToContent` the visible shapes' box
 * grown by the padding alone. Without visible shapes, the page rectangle.
 */
export function svgFrame(page: Page, options: SvgOptions = {}): Box {
  const p = options.padding ?? DEFAULT_PADDING;
  if (options.cropToContent) {
    let minX = Infinity;
    let minY = Infinity;
    let maxX = -Infinity;
    let maxY = -Infinity;
    let any = false;
    for (const s of pageShapes(page, true)) {
      any = true;
      if (s.x < minX) minX = s.x;
      if (s.y < minY) minY = s.y;
      if (s.x + s.w > maxX) maxX = s.x + s.w;
      if (s.y + s.h > maxY) maxY = s.y + s.h;
    }
    if (any) return { x: minX - p, y: minY - p, w: maxX - minX + p * 2, h: maxY - minY + p * 2 };
  }
  const b = contentBounds(page, p);
  const x = Math.min(0, b.x);
  const y = Math.min(0, b.y);
  return { x, y, w: Math.max(page.width, b.x + b.w) - x, h: Math.max(page.height, b.y + b.h) - y };
}

/**
 * Escapes document texts, remembering the answers: colours and font
 * families repeat across a page, and a page holds thousands of them.
 */
class TextEscaper {
  private readonly memo = new Map<string, string>();

  text(value: string): string {
    let out = this.memo.get(value);
    if (out === undefined) {
      out = escapeXml(value);
      if (this.memo.size < 4096) this.memo.set(value, out);
    }
    return out;
  }
}

/**
 * A line's text as the content of its text element: escaped, and a long line
 * in runs, each a tspan that continues where the one before ends.
 */
function lineContent(text: string): string {
  if (text.length <= LONG_LINE) return escapeXml(text);
  return lineRuns(text)
    .map((run) => `<tspan>${escapeXml(run)}</tspan>`)
    .join("");
}

function shapeGroup(record: Shape, esc: (text: string) => string): string {
  const shape = drawnShape(record);
  const { w, h, style } = shape;
  const isText = shape.kind === "text";
  const fill = isText ? "none" : esc(style.fill);
  const stroke = isText ? "none" : esc(style.stroke);
  const strokeWidth = fmt(style.strokeWidth);
  let out =
    `<g transform="translate(${fmt(shape.x)} ${fmt(shape.y)}) rotate(${fmt(shape.rotation)} ${fmt(w / 2)} ${fmt(h / 2)})">` +
    `<path d="${outlinePath(shape.kind, w, h)}" fill="${fill}" stroke="${stroke}" stroke-width="${strokeWidth}" />`;
  if (shape.kind === "note") {
    out += `<path d="${foldPath(w, h)}" fill="${NOTE_FOLD_FILL}" stroke="${stroke}" stroke-width="${strokeWidth}" />`;
  }
  const placed = placeShapeText(shape);
  const textAttrs =
    `" text-anchor="${placed.anchor}" dominant-baseline="middle" font-family="${esc(style.fontFamily)}"` +
    ` font-size="${fmt(style.fontSize)}" font-weight="${fmt(style.fontWeight)}" font-style="${esc(style.fontStyle)}"` +
    ` fill="${esc(style.color)}">`;
  for (const line of placed.lines) {
    out += `<text x="${fmt(line.x)}" y="${fmt(line.y)}${textAttrs}${lineContent(line.text)}</text>`;
  }
  return out + "</g>";
}

/** The one-line group element of a shape, in its own coordinates placed by a transform. */
export function shapeToSvg(shape: Shape): string {
  return shapeGroup(shape, escapeXml);
}

/** The lines of the page's SVG document, one after another: each element a line of its own. */
export function* svgLines(page: Page, options: SvgOptions = {}): Generator<string, void, undefined> {
  const frame = svgFrame(page, options);
  const fx = fmt(frame.x);
  const fy = fmt(frame.y);
  const fw = fmt(frame.w);
  const fh = fmt(frame.h);
  const escaper = new TextEscaper();
  const esc = (text: string) => escaper.text(text);
  yield '<?xml version="1.0" encoding="UTF-8"?>';
  yield `<svg xmlns="${SVG_NAMESPACE}" viewBox="${fx} ${fy} ${fw} ${fh}" width="${fw}" height="${fh}">`;
  yield `<rect x="${fx}" y="${fy}" width="${fw}" height="${fh}" fill="${esc(page.background)}" />`;

  // Connectors first, whatever their layers: every shape covers every connector.
  const shapes = shapeIndex(page, true);
  for (const record of pageConnectors(page, true)) {
    const route = routeAmong(record, shapes);
    if (route === null) continue;
    const c = drawnConnector(record);
    const stroke = esc(c.style.stroke);
    yield (
      `<path d="${routePath(route)}" fill="none" stroke="${stroke}" stroke-width="${fmt(c.style.strokeWidth)}"` +
        ` stroke-linecap="round" stroke-linejoin="round" />`
    );
    const points = route.points;
    if (c.endArrow === "arrow") {
      yield `<path d="${arrowHeadPath(points[points.length - 1], route.endAngle, ARROW_HEAD_SIZE)}" fill="${stroke}" stroke="none" />`;
    }
    if (c.startArrow === "arrow") {
      yield `<path d="${arrowHeadPath(points[0], route.startAngle, ARROW_HEAD_SIZE)}" fill="${stroke}" stroke="none" />`;
    }
    if (c.label.trim() !== "") {
      yield (
        `<text x="${fmt(route.labelAt.x)}" y="${fmt(route.labelAt.y)}" text-anchor="middle" dominant-baseline="middle"` +
          ` font-family="${esc(c.style.fontFamily)}" font-size="${fmt(c.style.fontSize)}" fill="${esc(c.style.color)}">` +
          `${lineContent(c.label)}</text>`
      );
    }
  }
  for (const s of pageShapes(page, true)) yield shapeGroup(s, esc);
  yield "</svg>";
}

/** The page as the text of a standalone SVG document (lines joined by line feeds). */
export function pageToSvg(page: Page, options: SvgOptions = {}): string {
  return Array.from(svgLines(page, options)).join("\n");
}
