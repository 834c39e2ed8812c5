// Pure helpers of the drawing surface: constants, handle geometry, picking,
// selection arithmetic and view arithmetic. No React and no DOM here, so the
// canvas and the tests share one definition of every rule.
import type { Connector, Page, Shape } from "../model/document";
import { pageShapes, visibleObjects } from "../model/document";
import { hitRoute, pointInRect, shapeIndex } from "../model/geometry";
import type { Box, Point } from "../model/geometry";
import { connectorRoute } from "./pathMemo";

export { translatePath } from "./translatePath";

export type Tool = "select" | "pan" | "shape" | "text" | "connector";

export const TOOLS: readonly Tool[] = ["select", "pan", "shape", "text", "connector"];

/** Drawn size of a handle in screen pixels; its hit square is twice as wide. */
export const HANDLE_SIZE = 7;
export const HANDLE_NAMES = ["nw", "n", "ne", "e", "se", "s", "sw", "w"] as const;
export type HandleName = (typeof HANDLE_NAMES)[number];

export const SELECTION_COLOR = "#d9822b";
/** Page units around a shape's box that still count as a hit, whatever the zoom. */
export const SHAPE_PICK_TOLERANCE = 2;
/** Screen pixels around a connector's line that count as a hit. */
export const CONNECTOR_PICK_TOLERANCE = 6;
export const MIN_DRAW_W = 80;
export const MIN_DRAW_H = 48;
export const MIN_TEXT_DRAW_W = 120;
export const MIN_TEXT_DRAW_H = 36;
export const WHEEL_ZOOM_FACTOR = 1.08;
export const ZOOM_MIN = 0.25;
export const ZOOM_MAX = 3;

export function clampZoom(z: number): number {
  return Math.min(ZOOM_MAX, Math.max(ZOOM_MIN, z));
}

export function handlePoint(shape: Box, handle: HandleName): Point {
  const { x, y, w, h } = shape;
  switch (handle) {
    case "nw":
      return { x, y };
    case "n":
      return { x: x + w / 2, y };
    case "ne":
      return { x: x + w, y };
    case "e":
      return { x: x + w, y: y + h / 2 };
    case "se":
      return { x: x + w, y: y + h };
    case "s":
      return { x: x + w / 2, y: y + h };
    case "sw":
      return { x, y: y + h };
    case "w":
      return { x, y: y + h / 2 };
  }
}

/** The page with every shape whose id matches one of `shapes` replaced by it. */
export function replaceShapes(page: Page, shapes: readonly Shape[]): Page {
  if (shapes.length === 0) return page;
  const byId = new Map<string, Shape>();
  for (const s of shapes) byId.set(s.id, s);
  let changedAny = false;
  const layers = page.layers.map((layer) => {
    let changed = false;
    const objects = layer.objects.map((o) => {
      if (o.type !== "shape") return o;
      const next = byId.get(o.id);
      if (next === undefined || next === o) return o;
      changed = true;
      return next;
    });
    if (!changed) return layer;
    changedAny = true;
    return { ...layer, objects };
  });
  return changedAny ? { ...page, layers } : page;
}

export function rectFromPoints(a: Point, b: Point): Box {
  return { x: Math.min(a.x, b.x), y: Math.min(a.y, b.y), w: Math.abs(b.x - a.x), h: Math.abs(b.y - a.y) };
}

export function rectsOverlap(a: Box, b: Box): boolean {
  return a.x < b.x + b.w && a.x + a.w > b.x && a.y < b.y + b.h && a.y + a.h > b.y;
}

/** Removes the given ids that are present and appends the absent ones. */
export function toggleIds(current: readonly string[], ids: readonly string[]): string[] {
  const remove = new Set<string>();
  const have = new Set(current);
  const added: string[] = [];
  const addedSet = new Set<string>();
  for (const id of ids) {
    if (have.has(id)) remove.add(id);
    else if (!addedSet.has(id)) {
      added.push(id);
      addedSet.add(id);
    }
  }
  return [...current.filter((id) => !remove.has(id)), ...added];
}

/** Screen position of the canvas relative to the viewport plus the view, to turn pointer positions into page points. */
export function toPagePoint(clientX: number, clientY: number, rect: { left: number; top: number }, pan: Point, zoom: number): Point {
  return { x: (clientX - rect.left - pan.x) / zoom, y: (clientY - rect.top - pan.y) / zoom };
}

/** The topmost shape of a visible, unlocked layer whose box (grown by the pick tolerance) holds the point. */
export function shapeAt(page: Page, p: Point): Shape | null {
  for (let li = page.layers.length - 1; li >= 0; li--) {
    const layer = page.layers[li];
    if (!layer.visible || layer.locked) continue;
    for (let oi = layer.objects.length - 1; oi >= 0; oi--) {
      const o = layer.objects[oi];
      if (o.type === "shape" && pointInRect(p, o, SHAPE_PICK_TOLERANCE)) return o;
    }
  }
  return null;
}

/** Map from id to shape for the shapes of visible layers (locked ones included); the first of equal ids wins. */
export function visibleShapeMap(page: Page): Map<string, Shape> {
  return shapeIndex(page, true);
}

/** The topmost connector of a visible layer (locked included) whose drawn line passes within 6 screen pixels. */
export function connectorAt(page: Page, p: Point, zoom: number, shapes: Map<string, Shape> = visibleShapeMap(page)): Connector | null {
  const objects = visibleObjects(page);
  const tol = CONNECTOR_PICK_TOLERANCE / zoom;
  for (let i = objects.length - 1; i >= 0; i--) {
    const o = objects[i];
    if (o.type !== "connector") continue;
    const a = shapes.get(o.from.shapeId);
    const b = shapes.get(o.to.shapeId);
    if (!a || !b) continue;
    // Cheap rejection: the route never leaves the two boxes grown by the stubs and the curve bend.
    const pad = 40 + tol;
    const minX = Math.min(a.x, b.x) - pad;
    const maxX = Math.max(a.x + a.w, b.x + b.w) + pad;
    const minY = Math.min(a.y, b.y) - pad;
    const maxY = Math.max(a.y + a.h, b.y + b.h) + pad;
    if (p.x < minX || p.x > maxX || p.y < minY || p.y > maxY) continue;
    const route = connectorRoute(o, a, b);
    // Picked along the line as drawn: a curve along its curve, not its control polygon.
    if (hitRoute(route, p, tol)) return o;
  }
  return null;
}

/** The single selected shape of a visible layer, if the selection is exactly one such shape. */
export function singleSelectedShape(page: Page, selection: readonly string[], shapes: Map<string, Shape> = visibleShapeMap(page)): Shape | null {
  if (selection.length !== 1) return null;
  return shapes.get(selection[0]) ?? null;
}

export function handleAt(shape: Shape | null, p: Point, zoom: number): HandleName | null {
  if (!shape) return null;
  const r = HANDLE_SIZE / zoom;
  for (const name of HANDLE_NAMES) {
    const hp = handlePoint(shape, name);
    if (Math.abs(p.x - hp.x) <= r && Math.abs(p.y - hp.y) <= r) return name;
  }
  return null;
}

/** The shapes of visible layers (locked included) that share a group with `shape`, or the shape alone. */
export function clickedSet(page: Page, shape: Shape): string[] {
  if (shape.groupId === undefined) return [shape.id];
  const ids: string[] = [];
  for (const s of pageShapes(page, true)) if (s.groupId === shape.groupId) ids.push(s.id);
  return ids.length ? ids : [shape.id];
}

/** Splits the visible shapes into those that move with the selection (selected or sharing a group with a selected one) and the others. */
export function movingSets(page: Page, selection: readonly string[]): { moving: Shape[]; others: Shape[] } {
  const sel = new Set(selection);
  const shapes = pageShapes(page, true);
  const groups = new Set<string>();
  for (const s of shapes) if (sel.has(s.id) && s.groupId !== undefined) groups.add(s.groupId);
  const moving: Shape[] = [];
  const others: Shape[] = [];
  for (const s of shapes) {
    if (sel.has(s.id) || (s.groupId !== undefined && groups.has(s.groupId))) moving.push(s);
    else others.push(s);
  }
  return { moving, others };
}

/** Ids of the shapes of visible layers whose boxes strictly overlap the band. */
export function rubberHits(page: Page, band: Box): string[] {
  const ids: string[] = [];
  for (const s of pageShapes(page, true)) if (rectsOverlap(s, band)) ids.push(s.id);
  return ids;
}

/** The zoom and pan after one wheel step with Ctrl or Meta, keeping the page point under the pointer in place. */
export function wheelZoom(zoom: number, pan: Point, deltaY: number, local: Point): { zoom: number; pan: Point } {
  const factor = deltaY < 0 ? WHEEL_ZOOM_FACTOR : 1 / WHEEL_ZOOM_FACTOR;
  const z = clampZoom(zoom * factor);
  // At either end of the range nothing moves, not even by a rounding error.
  if (z === zoom) return { zoom, pan };
  const q = { x: (local.x - pan.x) / zoom, y: (local.y - pan.y) / zoom };
  return { zoom: z, pan: { x: local.x - q.x * z, y: local.y - q.y * z } };
}

/** The size of a newly drawn shape from the band, before the kind's own minimum. */
export function drawnSize(band: Box, text: boolean): { w: number; h: number } {
  return {
    w: Math.max(band.w, text ? MIN_TEXT_DRAW_W : MIN_DRAW_W),
    h: Math.max(band.h, text ? MIN_TEXT_DRAW_H : MIN_DRAW_H),
  };
}
