// Geometry shared by the canvas and the exporters: shape outlines, text
// wrapping, connector routes, arrowheads, content bounds, hit tests and
// snapping. Every function here is pure and works on plain values, so the
// canvas and the SVG writer compute the very same figures.
//
// A shape's rotation plays no part here: ports, hit tests, bounds and
// snapping all use the unrotated box.

import type { Box, Connector, ConnectorKind, Page, Point, Shape, ShapeKind, Side } from "./document";

export type { Box, Point, Side };

export * from "./geometry-path";
import { curvePath, fmt, polylinePath } from "./geometry-path";

/** The computed route of a connector. */
export interface ConnectorRoute {
  points: Point[];
  kind: ConnectorKind;
  labelAt: Point;
  /** Direction of the last segment, pointing into the end point (radians). */
  endAngle: number;
  /** Direction from the second point to the first, pointing into the start point. */
  startAngle: number;
}

export interface AlignmentGuide {
  /** "x": vertical line at x = at; "y": horizontal line at y = at. */
  axis: "x" | "y";
  at: number;
}

export interface MoveSnap {
  x: number;
  y: number;
  /** At most two guides, the "x" guide first. */
  guides: AlignmentGuide[];
}

// ---------------------------------------------------------------------------
// Constants

/** Greatest distance (page units, not scaled by zoom) at which a move snaps to a guide. */
export const GUIDE_SNAP_DISTANCE = 6;
/** Straight run out of and into a shape in an elbow route. */
export const ELBOW_STUB = 24;
/** Offset of a curve's control point from the chord's midpoint. */
export const CURVE_BEND = 36;
/** Route points nearer than this in both x and y to the previous one are dropped. */
export const CLOSE_POINT_DISTANCE = 0.5;
export const ARROW_HEAD_SIZE = 10;
export const ARROW_HEAD_HALF_ANGLE = 0.4;
/** Estimated width of one character, as a fraction of the font size. */
export const CHAR_WIDTH_FACTOR = 0.58;
export const MIN_LINE_CAPACITY = 4;
export const MAX_TEXT_LINES = 12;
export const CONTENT_MARGIN = 40;
/** Line step of a shape's text block, as a multiple of the font size. */
export const LINE_HEIGHT_FACTOR = 1.25;
/** Horizontal inset of left- and right-aligned text inside a shape. */
export const TEXT_INSET = 10;
/** The text of a shape wraps in its width less this. */
export const TEXT_WRAP_PADDING = 16;
/** Fill of a note's folded corner. */
export const NOTE_FOLD_FILL = "#f3e2b0";

/** Lobes of the cloud outline: centre (fx, fy) and radius fr, as fractions of the box. */
export const CLOUD_LOBES: ReadonlyArray<readonly [number, number, number]> = [
  [0.22, 0.62, 0.2],
  [0.38, 0.32, 0.22],
  [0.6, 0.28, 0.24],
  [0.8, 0.48, 0.2],
  [0.78, 0.72, 0.18],
  [0.5, 0.82, 0.2],
  [0.22, 0.78, 0.16],
];

// ---------------------------------------------------------------------------
// Points, sides, boxes

export function shapeCenter(b: Box): Point {
  return { x: b.x + b.w / 2, y: b.y + b.h / 2 };
}

/** The middle of the given side of the box. */
export function portPoint(b: Box, side: Side): Point {
  switch (side) {
    case "n":
      return { x: b.x + b.w / 2, y: b.y };
    case "e":
      return { x: b.x + b.w, y: b.y + b.h / 2 };
    case "s":
      return { x: b.x + b.w / 2, y: b.y + b.h };
    default:
      return { x: b.x, y: b.y + b.h / 2 };
  }
}

/**
 * The side of the box that faces the point. The box's diagonals divide the
 * sides; a point on a diagonal, and the centre, get a vertical side.
 */
export function facingSide(b: Box, p: Point): Side {
  const c = shapeCenter(b);
  const dx = p.x - c.x;
  const dy = p.y - c.y;
  if (Math.abs(dx) * b.h > Math.abs(dy) * b.w) return dx >= 0 ? "e" : "w";
  return dy >= 0 ? "s" : "n";
}

/** True when the point lies in the box grown by the margin, edges included. */
export function pointInRect(p: Point, b: Box, margin = 0): boolean {
  return p.x >= b.x - margin && p.x <= b.x + b.w + margin && p.y >= b.y - margin && p.y <= b.y + b.h + margin;
}

// ---------------------------------------------------------------------------
// XML escaping

// Characters XML 1.0 does not allow anywhere in a document: controls other than
// tab, line feed and carriage return, U+FFFE, U+FFFF and unpaired surrogates.
// With the u flag a well-formed surrogate pair is one code point and does not match.
const XML_FORBIDDEN = /[\u0000-\u0008\u000B\u000C\u000E-\u001F\uFFFE\uFFFF]|[\uD800-\uDFFF]/gu;

/**
 * Escapes the five XML special characters ("&" first) and drops characters
 * that XML 1.0 forbids, so that any text can go into an SVG file.
 */
export function escapeXml(text: string): string {
  return text
    .replace(XML_FORBIDDEN, "")
    .replace(/&/g, "&amp;")
    .replace(/</g, "&lt;")
    .replace(/>/g, "&gt;")
    .replace(/"/g, "&quot;")
    .replace(/'/g, "&apos;");
}

// ---------------------------------------------------------------------------
// Outlines

/** Rectangle with quadratic corners whose control points are the box's corners. */
export function roundedRectPath(x: number, y: number, w: number, h: number, radius: number): string {
  if (!(radius > 0)) {
    return `M ${fmt(x)} ${fmt(y)} H ${fmt(x + w)} V ${fmt(y + h)} H ${fmt(x)} Z`;
  }
  const a = Math.min(radius, w / 2, h / 2);
  return (
    `M ${fmt(x + a)} ${fmt(y)} H ${fmt(x + w - a)} ` +
    `Q ${fmt(x + w)} ${fmt(y)} ${fmt(x + w)} ${fmt(y + a)} V ${fmt(y + h - a)} ` +
    `Q ${fmt(x + w)} ${fmt(y + h)} ${fmt(x + w - a)} ${fmt(y + h)} H ${fmt(x + a)} ` +
    `Q ${fmt(x)} ${fmt(y + h)} ${fmt(x)} ${fmt(y + h - a)} V ${fmt(y + a)} ` +
    `Q ${fmt(x)} ${fmt(y)} ${fmt(x + a)} ${fmt(y)} Z`
  );
}

/** Corner radius of "round-rect" and "note". */
export function cornerRadius(w: number, h: number): number {
  return Math.min(14, w / 6, h / 6);
}

function arrowOutlinePath(w: number, h: number): string {
  const a = Math.max(w * 0.62, w - h * 0.7);
  return `M 0 ${fmt(h * 0.22)} H ${fmt(a)} V 0 L ${fmt(w)} ${fmt(h / 2)} L ${fmt(a)} ${fmt(h)} V ${fmt(h * 0.78)} H 0 Z`;
}

function documentOutlinePath(w: number, h: number): string {
  const n = h * 0.12;
  const r = h - n;
  return (
    `M 0 0 H ${fmt(w)} V ${fmt(r)} ` +
    `Q ${fmt(w * 0.75)} ${fmt(r + n * 1.2)} ${fmt(w / 2)} ${fmt(r)} ` +
    `Q ${fmt(w * 0.25)} ${fmt(r - n * 0.3)} 0 ${fmt(r + n * 0.4)} Z`
  );
}

function cloudOutlinePath(w: number, h: number): string {
  const parts: string[] = [];
  for (let i = 0; i < CLOUD_LOBES.length; i++) {
    const [fx, fy, fr] = CLOUD_LOBES[i];
    const cx = fx * w;
    const cy = fy * h;
    const rx = fr * w;
    const ry = fr * h * 1.1;
    parts.push(
      `${i === 0 ? "M" : "L"} ${fmt(cx - rx)} ${fmt(cy)} A ${fmt(rx)} ${fmt(ry)} 0 1 1 ${fmt(cx + rx)} ${fmt(cy)}`,
    );
  }
  return parts.join(" ") + " Z";
}

/** Path text of the kind's outline in the box from (0, 0) to (w, h). Unknown kinds are plain rectangles. */
export function outlinePath(kind: ShapeKind | string, w: number, h: number): string {
  switch (kind) {
    case "round-rect":
    case "note":
      return roundedRectPath(0, 0, w, h, cornerRadius(w, h));
    case "stadium":
      return roundedRectPath(0, 0, w, h, Math.min(w, h) / 2);
    case "ellipse": {
      const rx = fmt(w / 2);
      const ry = fmt(h / 2);
      return `M ${rx} 0 A ${rx} ${ry} 0 1 1 ${rx} ${fmt(h)} A ${rx} ${ry} 0 1 1 ${rx} 0 Z`;
    }
    case "diamond":
      return `M ${fmt(w / 2)} 0 L ${fmt(w)} ${fmt(h / 2)} L ${fmt(w / 2)} ${fmt(h)} L 0 ${fmt(h / 2)} Z`;
    case "triangle":
      return `M ${fmt(w / 2)} 0 L ${fmt(w)} ${fmt(h)} L 0 ${fmt(h)} Z`;
    case "arrow":
      return arrowOutlinePath(w, h);
    case "parallelogram":
      return `M ${fmt(w * 0.18)} 0 L ${fmt(w)} 0 L ${fmt(w * 0.82)} ${fmt(h)} L 0 ${fmt(h)} Z`;
    case "document":
      return documentOutlinePath(w, h);
    case "cloud":
      return cloudOutlinePath(w, h);
    default:
      return roundedRectPath(0, 0, w, h, 0);
  }
}

/** A note's folded corner: a right triangle in the top-right corner of the box. */
export function foldPath(w: number, h: number): string {
  const n = Math.min(18, w / 5, h / 5);
  return `M ${fmt(w - n)} 0 L ${fmt(w)} ${fmt(n)} H ${fmt(w - n)} Z`;
}

// ---------------------------------------------------------------------------
// Text

/** Characters that fit on one line of the given width. */
export function lineCapacity(fontSize: number, width: number): number {
  // "+ 0" makes a font size of -0 (which a file may hold) count as 0.
  const fit = Math.floor(width / (fontSize * CHAR_WIDTH_FACTOR + 0));
  // 0 / 0 (font size 0, width 0) leaves no limit, as any other width does at size 0.
  if (Number.isNaN(fit)) return Infinity;
  return Math.max(MIN_LINE_CAPACITY, fit);
}

/** Estimated width of a single line of text, with the same per-character width as wrapping. */
export function estimateTextWidth(text: string, fontSize: number): number {
  return text.length * fontSize * CHAR_WIDTH_FACTOR;
}

// JavaScript's \s: tab, vertical tab, form feed, space, no-break space, byte
// order mark, the other space separators, line and paragraph separators (and
// the line breaks, which are gone before words are split).
const WHITE_RUN = /\s+/g;

/**
 * Wraps text into lines of at most the width's character capacity, breaking
 * only at white space; a longer word stands alone, unbroken. One to 12 lines.
 *
 * Paragraphs and words are taken one at a time and the work stops once 12
 * lines are made, so that a long text costs no more than the part of it that
 * is shown.
 */
export function wrapText(text: string, fontSize: number, width: number): string[] {
  const capacity = lineCapacity(fontSize, width);
  const out: string[] = [];
  const source = text.includes("\r") ? text.replace(/\r/g, "") : text;
  let start = 0;
  while (out.length < MAX_TEXT_LINES) {
    const feed = source.indexOf("\n", start);
    const end = feed < 0 ? source.length : feed;
    wrapParagraph(source, start, end, capacity, out);
    if (feed < 0) break;
    start = feed + 1;
  }
  return out;
}

/** Adds the lines of the paragraph source[start, end) to `out`, stopping once it holds 12. */
function wrapParagraph(source: string, start: number, end: number, capacity: number, out: string[]): void {
  if (start === end) {
    out.push("");
    return;
  }
  // Words lie between runs of white space; a run at either end leaves an empty word there.
  WHITE_RUN.lastIndex = start;
  let line = "";
  let from = start;
  for (;;) {
    const run = WHITE_RUN.exec(source);
    const to = run === null || run.index >= end ? end : run.index;
    const word = source.slice(from, to);
    const candidate = line !== "" ? line + " " + word : word;
    if (candidate.length > capacity && line !== "") {
      out.push(line);
      if (out.length >= MAX_TEXT_LINES) return;
      line = word;
    } else {
      line = candidate;
    }
    if (to === end) break;
    // A run may reach past the paragraph's line feed: the paragraph then ends with an empty word.
    from = Math.min(end, WHITE_RUN.lastIndex);
  }
  if (line !== "" || out.length === 0) out.push(line);
}

/** One placed line of a shape's text, in the shape's own box coordinates. */
export interface PlacedLine {
  text: string;
  /** Start (left), centre (center) or end (right) of the line, per `anchor`. */
  x: number;
  /** Vertical centre of the line. */
  y: number;
}

export interface PlacedText {
  anchor: "start" | "middle" | "end";
  lines: PlacedLine[];
}

type TextBox = Pick<Shape, "w" | "h" | "text"> & {
  style: Pick<Shape["style"], "fontSize" | "align">;
};

/**
 * Lays out a shape's text as the canvas and the SVG writer draw it: wrapped
 * in the width less 16, the block centred vertically with a line step of
 * 1.25 times the font size, each line aligned by the shape's alignment.
 */
export function placeShapeText(shape: TextBox): PlacedText {
  const f = shape.style.fontSize;
  const lines = wrapText(shape.text, f, shape.w - TEXT_WRAP_PADDING);
  const n = lines.length;
  const align = shape.style.align;
  const anchor = align === "left" ? "start" : align === "right" ? "end" : "middle";
  const x = align === "left" ? TEXT_INSET : align === "right" ? shape.w - TEXT_INSET : shape.w / 2;
  const top = shape.h / 2 - ((n - 1) * f * LINE_HEIGHT_FACTOR) / 2;
  return {
    anchor,
    lines: lines.map((text, i) => ({ text, x, y: top + i * f * LINE_HEIGHT_FACTOR })),
  };
}

// ---------------------------------------------------------------------------
// Routing

type EndLike = Pick<Connector["from"], "port">;
type RoutedConnector = Pick<Connector, "kind"> & { from: EndLike; to: EndLike };

function isSide(port: string): port is Side {
  return port === "n" || port === "e" || port === "s" || port === "w";
}

/** The side a connector end leaves from: its port, or for "auto" the side facing the other shape's centre. */
export function resolveSide(port: string, shape: Box, other: Box): Side {
  return isSide(port) ? port : facingSide(shape, shapeCenter(other));
}

/** The point `distance` units out from p on the given side. */
export function stubPoint(p: Point, side: Side, distance = ELBOW_STUB): Point {
  switch (side) {
    case "n":
      return { x: p.x, y: p.y - distance };
    case "s":
      return { x: p.x, y: p.y + distance };
    case "e":
      return { x: p.x + distance, y: p.y };
    default:
      return { x: p.x - distance, y: p.y };
  }
}

/** Midpoint of the chord moved 36 units toward the start side. */
export function curveControlPoint(start: Point, end: Point, startSide: Side): Point {
  return stubPoint({ x: (start.x + end.x) / 2, y: (start.y + end.y) / 2 }, startSide, CURVE_BEND);
}

/** Drops each point whose x and y both lie within 0.5 of the last point kept. */
export function mergeClosePoints(points: Point[]): Point[] {
  const out: Point[] = [];
  let last: Point | undefined;
  for (const p of points) {
    if (
      last !== undefined &&
      Math.abs(p.x - last.x) < CLOSE_POINT_DISTANCE &&
      Math.abs(p.y - last.y) < CLOSE_POINT_DISTANCE
    ) {
      continue;
    }
    out.push(p);
    last = p;
  }
  return out;
}

/** Orthogonal route from P on side sp to Q on side sq through 24-unit stubs. */
export function elbowRoute(p: Point, sp: Side, q: Point, sq: Side): Point[] {
  const p1 = stubPoint(p, sp);
  const q1 = stubPoint(q, sq);
  const pts: Point[] = [p, p1];
  const startHorizontal = sp === "e" || sp === "w";
  const endHorizontal = sq === "e" || sq === "w";
  if (startHorizontal) {
    if (endHorizontal) {
      const mx = (p1.x + q1.x) / 2;
      pts.push({ x: mx, y: p1.y }, { x: mx, y: q1.y });
    } else {
      pts.push({ x: q1.x, y: p1.y });
    }
  } else if (!endHorizontal) {
    const my = (p1.y + q1.y) / 2;
    pts.push({ x: p1.x, y: my }, { x: q1.x, y: my });
  } else {
    pts.push({ x: p1.x, y: q1.y });
  }
  pts.push(q1, q);
  return mergeClosePoints(pts);
}

/** Where a route's label is centred. */
export function labelPoint(points: Point[]): Point {
  const n = points.length;
  if (n === 3) return { x: points[1].x, y: points[1].y };
  if (n <= 2) {
    const a = points[0];
    const b = points[n - 1];
    return { x: (a.x + b.x) / 2, y: (a.y + b.y) / 2 };
  }
  const m = points[Math.floor(n / 2)];
  return { x: m.x, y: m.y };
}

/** The route of a connector from shape `a` (its `from`) to shape `b` (its `to`). */
export function routeConnector(c: RoutedConnector, a: Box, b: Box): ConnectorRoute {
  const sa = resolveSide(c.from.port, a, b);
  const sb = resolveSide(c.to.port, b, a);
  const start = portPoint(a, sa);
  const end = portPoint(b, sb);
  let points: Point[];
  if (c.kind === "straight") points = [start, end];
  else if (c.kind === "curve") points = [start, curveControlPoint(start, end, sa), end];
  else points = elbowRoute(start, sa, end, sb);
  const n = points.length;
  const last = points[n - 1];
  const beforeLast = points[n >= 2 ? n - 2 : 0];
  const first = points[0];
  const second = points[n >= 2 ? 1 : n - 1];
  return {
    points,
    kind: c.kind,
    labelAt: labelPoint(points),
    endAngle: Math.atan2(last.y - beforeLast.y, last.x - beforeLast.x),
    startAngle: Math.atan2(first.y - second.y, first.x - second.x),
  };
}

/** Shapes of a page by identifier (of visible layers only when asked); the first of a duplicated identifier wins. */
export function shapeIndex(page: Page, visibleOnly = false): Map<string, Shape> {
  const map = new Map<string, Shape>();
  for (const layer of page.layers) {
    if (visibleOnly && !layer.visible) continue;
    for (const o of layer.objects) {
      if (o.type === "shape" && !map.has(o.id)) map.set(o.id, o);
    }
  }
  return map;
}

/** The route of a connector among the given shapes, or null when either end's shape is missing. */
export function routeAmong(c: Connector, shapes: ReadonlyMap<string, Box>): ConnectorRoute | null {
  const a = shapes.get(c.from.shapeId);
  const b = shapes.get(c.to.shapeId);
  if (a === undefined || b === undefined) return null;
  return routeConnector(c, a, b);
}

/** Path text of a route as drawn: one quadratic curve for "curve", else the polyline. */
export function routePath(route: ConnectorRoute): string {
  return route.kind === "curve" ? curvePath(route.points) : polylinePath(route.points);
}

// ---------------------------------------------------------------------------
// Hit tests

/** Distance from p to the segment a-b (to a when a and b coincide). */
export function distanceToSegment(p: Point, a: Point, b: Point): number {
  const vx = b.x - a.x;
  const vy = b.y - a.y;
  const len2 = vx * vx + vy * vy;
  if (len2 === 0) return Math.hypot(p.x - a.x, p.y - a.y);
  let t = ((p.x - a.x) * vx + (p.y - a.y) * vy) / len2;
  if (t < 0) t = 0;
  else if (t > 1) t = 1;
  return Math.hypot(p.x - (a.x + t * vx), p.y - (a.y + t * vy));
}

/** True when p lies within the tolerance of a segment of the polyline (false for fewer than two points). */
export function hitPolyline(points: Point[], p: Point, tolerance: number): boolean {
  for (let i = 1; i < points.length; i++) {
    if (distanceToSegment(p, points[i - 1], points[i]) <= tolerance) return true;
  }
  return false;
}

/** Segments used to follow a quadratic curve when measuring distance to it. */
const CURVE_SAMPLES = 32;

/**
 * Distance from p to the route as it is drawn: to the polyline, or for a
 * curve to the quadratic curve itself (followed by 32 chords; the error is
 * under 0.02 units for the 36-unit bend), not to its control polygon.
 */
export function distanceToRoute(route: Pick<ConnectorRoute, "points" | "kind">, p: Point): number {
  const pts = route.points;
  if (pts.length === 0) return Infinity;
  if (pts.length === 1) return Math.hypot(p.x - pts[0].x, p.y - pts[0].y);
  let best = Infinity;
  if (route.kind === "curve" && pts.length >= 3) {
    const [p0, p1, p2] = pts;
    let prev: Point = p0;
    for (let i = 1; i <= CURVE_SAMPLES; i++) {
      const t = i / CURVE_SAMPLES;
      const u = 1 - t;
      const next = {
        x: u * u * p0.x + 2 * u * t * p1.x + t * t * p2.x,
        y: u * u * p0.y + 2 * u * t * p1.y + t * t * p2.y,
      };
      const d = distanceToSegment(p, prev, next);
      if (d < best) best = d;
      prev = next;
    }
    return best;
  }
  for (let i = 1; i < pts.length; i++) {
    const d = distanceToSegment(p, pts[i - 1], pts[i]);
    if (d < best) best = d;
  }
  return best;
}

/**
 * True when p lies within the tolerance of the route as drawn (along the
 * curve for curve connectors). Rejects quickly by the bounding box of the
 * route's points, which contains the curve too.
 */
export function hitRoute(route: Pick<ConnectorRoute, "points" | "kind">, p: Point, tolerance: number): boolean {
  const pts = route.points;
  if (pts.length < 2) return false;
  let minX = Infinity;
  let minY = Infinity;
  let maxX = -Infinity;
  let maxY = -Infinity;
  const limit = route.kind === "curve" ? Math.min(3, pts.length) : pts.length;
  for (let i = 0; i < limit; i++) {
    const q = pts[i];
    if (q.x < minX) minX = q.x;
    if (q.x > maxX) maxX = q.x;
    if (q.y < minY) minY = q.y;
    if (q.y > maxY) maxY = q.y;
  }
  if (p.x < minX - tolerance || p.x > maxX + tolerance || p.y < minY - tolerance || p.y > maxY + tolerance) {
    return false;
  }
  return distanceToRoute(route, p) <= tolerance;
}

// ---------------------------------------------------------------------------
// Content bounds

/**
 * The box around the shapes of the page's visible layers, grown by the
 * margin; its right and bottom edges never fall short of the page's size.
 * Without visible shapes, the page rectangle.
 */
export function contentBounds(page: Page, margin = CONTENT_MARGIN): Box {
  let minX = Infinity;
  let minY = Infinity;
  let maxX = -Infinity;
  let maxY = -Infinity;
  let any = false;
  for (const layer of page.layers) {
    if (!layer.visible) continue;
    for (const o of layer.objects) {
      if (o.type !== "shape") continue;
      any = true;
      if (o.x < minX) minX = o.x;
      if (o.y < minY) minY = o.y;
      const r = o.x + o.w;
      const b = o.y + o.h;
      if (r > maxX) maxX = r;
      if (b > maxY) maxY = b;
    }
  }
  if (!any) return { x: 0, y: 0, w: page.width, h: page.height };
  const x = minX - margin;
  const y = minY - margin;
  return {
    x,
    y,
    w: Math.max(page.width, maxX + margin) - x,
    h: Math.max(page.height, maxY + margin) - y,
  };
}

// ---------------------------------------------------------------------------
// Snapping

/**
 * Nearest integer, halves toward positive infinity (-2.5 gives -2). The
 * integer zero is +0: Math.round gives -0 for values in [-0.5, 0), which would
 * otherwise end up as a snapped coordinate of -0.
 */
function roundHalfUp(v: number): number {
  return Math.round(v) + 0;
}

/** Union box of the boxes, each moved by (dx, dy). */
export function movedBounds(boxes: readonly Box[], dx: number, dy: number): Box {
  let minX = Infinity;
  let minY = Infinity;
  let maxX = -Infinity;
  let maxY = -Infinity;
  for (const b of boxes) {
    const x = b.x + dx;
    const y = b.y + dy;
    if (x < minX) minX = x;
    if (y < minY) minY = y;
    if (x + b.w > maxX) maxX = x + b.w;
    if (y + b.h > maxY) maxY = y + b.h;
  }
  return { x: minX, y: minY, w: maxX - minX, h: maxY - minY };
}

/**
 * The part of a move's snapping that does not depend on the pointer: the
 * moving boxes and, for each other box in order, its three vertical lines
 * (left, centre, right) and three horizontal lines (top, centre, bottom),
 * with the least and greatest of each three. Made once at the press of a move
 * and used at every pointer movement, so a movement neither allocates per
 * other shape nor recomputes their lines.
 */
export interface MoveSnapPlan {
  readonly moving: readonly Box[];
  readonly count: number;
  /** 3 lines per other box, in the order left, centre, right. */
  readonly xLines: Float64Array;
  /** 3 lines per other box, in the order top, centre, bottom. */
  readonly yLines: Float64Array;
  /** Least and greatest of each box's three vertical lines, 2 per box. */
  readonly xSpan: Float64Array;
  /** Least and greatest of each box's three horizontal lines, 2 per box. */
  readonly ySpan: Float64Array;
}

/** The pointer-independent part of `snapMove` for the moving boxes and the other boxes. */
export function planSnapMove(moving: readonly Box[], others: readonly Box[]): MoveSnapPlan {
  const n = others.length;
  const xLines = new Float64Array(3 * n);
  const yLines = new Float64Array(3 * n);
  const xSpan = new Float64Array(2 * n);
  const ySpan = new Float64Array(2 * n);
  for (let i = 0; i < n; i++) {
    const e = others[i];
    const x0 = e.x;
    const x1 = e.x + e.w / 2;
    const x2 = e.x + e.w;
    const y0 = e.y;
    const y1 = e.y + e.h / 2;
    const y2 = e.y + e.h;
    xLines[3 * i] = x0;
    xLines[3 * i + 1] = x1;
    xLines[3 * i + 2] = x2;
    yLines[3 * i] = y0;
    yLines[3 * i + 1] = y1;
    yLines[3 * i + 2] = y2;
    xSpan[2 * i] = Math.min(x0, x1, x2);
    xSpan[2 * i + 1] = Math.max(x0, x1, x2);
    ySpan[2 * i] = Math.min(y0, y1, y2);
    ySpan[2 * i + 1] = Math.max(y0, y1, y2);
  }
  return { moving, count: n, xLines, yLines, xSpan, ySpan };
}

/**
 * Snaps a move of the given shapes by the pointer offset (dx, dy): the union
 * box's left and top edges to the grid, then, when guides are on, to the
 * nearest edge or centre line of another shape within 6 units on each axis
 * (a guide overrides the grid on its axis). Shapes are at their positions at
 * the start of the gesture; the result is the offset to move each of them by.
 */
export function snapMove(
  moving: readonly Box[],
  others: readonly Box[],
  dx: number,
  dy: number,
  gridSize: number,
  gridSnap: boolean,
  guides: boolean,
): MoveSnap {
  if (moving.length === 0) return { x: 0, y: 0, guides: [] };
  return snapPlannedMove(planSnapMove(moving, guides ? others : []), dx, dy, gridSize, gridSnap, guides);
}

/** `snapMove` of the moving and other boxes of the plan: the same result for the same boxes and arguments. */
export function snapPlannedMove(plan: MoveSnapPlan, dx: number, dy: number, gridSize: number, gridSnap: boolean, guides: boolean): MoveSnap {
  const moving = plan.moving;
  if (moving.length === 0) return { x: 0, y: 0, guides: [] };
  let sx = dx;
  let sy = dy;
  if (gridSnap && gridSize > 0) {
    const u = movedBounds(moving, dx, dy);
    const g = gridSize;
    const nx = roundHalfUp(u.x / g) * g - (u.x - dx);
    const ny = roundHalfUp(u.y / g) * g - (u.y - dy);
    if (Math.abs(nx - dx) <= g / 2) sx = nx;
    if (Math.abs(ny - dy) <= g / 2) sy = ny;
  }
  const n = plan.count;
  if (!guides || n === 0) return { x: sx, y: sy, guides: [] };

  const d = movedBounds(moving, sx, sy);
  const dx0 = d.x;
  const dx1 = d.x + d.w / 2;
  const dx2 = d.x + d.w;
  const dy0 = d.y;
  const dy1 = d.y + d.h / 2;
  const dy2 = d.y + d.h;
  const dxLo = Math.min(dx0, dx1, dx2);
  const dxHi = Math.max(dx0, dx1, dx2);
  const dyLo = Math.min(dy0, dy1, dy2);
  const dyHi = Math.max(dy0, dy1, dy2);
  const { xLines, yLines, xSpan, ySpan } = plan;
  let hasX = false;
  let bestXDelta = 0;
  let bestXAt = 0;
  let hasY = false;
  let bestYDelta = 0;
  let bestYAt = 0;
  // A box whose lines all lie more than the snap distance beyond the moving
  // box's lines on one side has no match on that axis (subtraction is
  // monotonic in floating point, so no delta of a skipped box is within it).
  for (let i = 0; i < n; i++) {
    if (!(xSpan[2 * i] - dxHi > GUIDE_SNAP_DISTANCE || dxLo - xSpan[2 * i + 1] > GUIDE_SNAP_DISTANCE)) {
      // Moving box's lines left, centre, right; for each, the other box's lines in the same order.
      for (let a = 0; a < 3; a++) {
        const line = a === 0 ? dx0 : a === 1 ? dx1 : dx2;
        for (let b = 0; b < 3; b++) {
          const at = xLines[3 * i + b];
          const delta = at - line;
          if (Math.abs(delta) <= GUIDE_SNAP_DISTANCE && (!hasX || Math.abs(delta) < Math.abs(bestXDelta))) {
            hasX = true;
            bestXDelta = delta;
            bestXAt = at;
          }
        }
      }
    }
    if (!(ySpan[2 * i] - dyHi > GUIDE_SNAP_DISTANCE || dyLo - ySpan[2 * i + 1] > GUIDE_SNAP_DISTANCE)) {
      for (let a = 0; a < 3; a++) {
        const line = a === 0 ? dy0 : a === 1 ? dy1 : dy2;
        for (let b = 0; b < 3; b++) {
          const at = yLines[3 * i + b];
          const delta = at - line;
          if (Math.abs(delta) <= GUIDE_SNAP_DISTANCE && (!hasY || Math.abs(delta) < Math.abs(bestYDelta))) {
            hasY = true;
            bestYDelta = delta;
            bestYAt = at;
          }
        }
      }
    }
  }
  const found: AlignmentGuide[] = [];
  if (hasX) {
    sx += bestXDelta;
    found.push({ axis: "x", at: bestXAt });
  }
  if (hasY) {
    sy += bestYDelta;
    found.push({ axis: "y", at: bestYAt });
  }
  return { x: sx, y: sy, guides: found };
}

/** Snaps a point to the nearest grid intersection when snapping is on and the grid size positive. */
export function snapPoint(x: number, y: number, gridSize: number, snap: boolean): Point {
  if (!snap || !(gridSize > 0)) return { x, y };
  return { x: roundHalfUp(x / gridSize) * gridSize, y: roundHalfUp(y / gridSize) * gridSize };
}
