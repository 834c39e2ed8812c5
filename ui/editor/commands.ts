// Pure editing operations of the editor: each takes the current page (or
// document) and the selection and returns the new value, or null when the
// command has nothing to do. EditorApp commits the results.
import type { Connector, ConnectorKind, DiagramDocument, DiagramObject, Page, Shape } from "../model/document";
import { addObjects, allObjects, createId, pageConnectors, pageShapes, removeObjects, replaceObjects } from "../model/document";
import { contentBounds, snapPoint } from "../model/geometry";
import type { Point } from "../model/geometry";
import { clampZoom, ZOOM_MAX, ZOOM_MIN } from "./surface";
import type { HandleName } from "./surface";
import { selectionSet, selectsWholePage, wholePageSelection } from "./selectionSet";

export type AlignMode = "left" | "center" | "right" | "top" | "middle" | "bottom";
export type DistributeAxis = "horizontal" | "vertical";

/** The least size a resize leaves, whatever the kind's minimum for new shapes. */
export const MIN_RESIZE = 24;
/** Offset of a duplicate from the shape it copies. */
export const DUPLICATE_OFFSET = 24;
export const ZOOM_STEP = 0.1;
export const FIT_MARGIN = 48;
export const FIT_MAX_ZOOM = 1.5;
export const INITIAL_PAN: Point = { x: 48, y: 32 };

export function resizeShape(shape: Shape, handle: HandleName | string, point: Point, gridSize: number, snap: boolean): Shape {
  const p = snap ? snapPoint(point.x, point.y, gridSize, true) : point;
  const right = shape.x + shape.w;
  const bottom = shape.y + shape.h;
  let { x, y, w, h } = shape;
  if (handle.includes("e")) w = Math.max(MIN_RESIZE, p.x - shape.x);
  if (handle.includes("s")) h = Math.max(MIN_RESIZE, p.y - shape.y);
  if (handle.includes("w")) {
    x = Math.min(p.x, right - MIN_RESIZE);
    w = right - x;
  }
  if (handle.includes("n")) {
    y = Math.min(p.y, bottom - MIN_RESIZE);
    h = bottom - y;
  }
  return { ...shape, x, y, w, h };
}

export function alignShapes(shapes: readonly Shape[], mode: AlignMode): Shape[] {
  if (shapes.length < 2) return [...shapes];
  let left = Infinity;
  let right = -Infinity;
  let top = Infinity;
  let bottom = -Infinity;
  for (const s of shapes) {
    left = Math.min(left, s.x);
    right = Math.max(right, s.x + s.w);
    top = Math.min(top, s.y);
    bottom = Math.max(bottom, s.y + s.h);
  }
  const cx = (left + right) / 2;
  const cy = (top + bottom) / 2;
  return shapes.map((s) => {
    switch (mode) {
      case "left":
        return { ...s, x: left };
      case "right":
        return { ...s, x: right - s.w };
      case "center":
        return { ...s, x: cx - s.w / 2 };
      case "top":
        return { ...s, y: top };
      case "bottom":
        return { ...s, y: bottom - s.h };
      case "middle":
        return { ...s, y: cy - s.h / 2 };
    }
  });
}

export function distributeShapes(shapes: readonly Shape[], axis: DistributeAxis): Shape[] {
  if (shapes.length < 3) return [...shapes];
  const pos = axis === "vertical" ? "y" : "x";
  const size = axis === "vertical" ? "h" : "w";
  // Array sort is stable, so shapes at equal positions keep their order.
  const sorted = [...shapes].sort((a, b) => a[pos] - b[pos]);
  const first = sorted[0];
  const last = sorted[sorted.length - 1];
  let total = 0;
  for (const s of sorted) total += s[size];
  const gap = (last[pos] + last[size] - first[pos] - total) / (sorted.length - 1);
  let run = first[pos];
  return sorted.map((s) => {
    const next = { ...s, [pos]: run };
    run += s[size] + gap;
    return next;
  });
}

/** The objects of the page, layer by layer in object order, whose ids are in the selection. */
export function selectedObjectsOf(page: Page, selection: readonly string[]): DiagramObject[] {
  return selectedPlaces(page, selection).objects;
}

/** The selected objects with their places in the page: layer index and object index, two numbers per object. */
export interface SelectedPlaces {
  page: Page;
  objects: DiagramObject[];
  places: Int32Array;
}

export function selectedPlaces(page: Page, selection: readonly string[]): SelectedPlaces {
  if (selection.length === 0) return { page, objects: [], places: new Int32Array(0) };
  if (selectsWholePage(selection, page)) return wholePagePlaces(page);
  const sel = selectionSet(selection);
  const objects: DiagramObject[] = [];
  const places: number[] = [];
  page.layers.forEach((layer, li) => {
    layer.objects.forEach((o, j) => {
      if (!sel.has(o.id)) return;
      objects.push(o);
      places.push(li, j);
    });
  });
  return { page, objects, places: Int32Array.from(places) };
}

/** Every object of the page with its place. */
function wholePagePlaces(page: Page): SelectedPlaces {
  const objects = allObjects(page);
  const places = new Int32Array(2 * objects.length);
  let k = 0;
  for (let li = 0; li < page.layers.length; li++) {
    const n = page.layers[li].objects.length;
    for (let j = 0; j < n; j++, k += 2) {
      places[k] = li;
      places[k + 1] = j;
    }
  }
  return { page, objects, places };
}

/**
 * The same selection's objects in `page`, found at the places they had in
 * `before.page`: when every layer of the two pages holds objects of the same
 * ids in the same order (as after a move, a restyle or a text edit), the
 * selected objects are those at the same places, with no lookup by id.
 * Otherwise they are looked up afresh.
 */
export function selectedPlacesAfter(before: SelectedPlaces, page: Page, selection: readonly string[]): SelectedPlaces {
  const a = before.page.layers;
  const b = page.layers;
  let same = a.length === b.length;
  for (let li = 0; same && li < b.length; li++) {
    const x = a[li].objects;
    const y = b[li].objects;
    if (x === y) continue;
    if (x.length !== y.length) same = false;
    for (let j = 0; same && j < y.length; j++) if (x[j].id !== y[j].id) same = false;
  }
  if (!same) return selectedPlaces(page, selection);
  const places = before.places;
  const objects: DiagramObject[] = new Array(places.length / 2);
  for (let k = 0; k < objects.length; k++) objects[k] = b[places[2 * k]].objects[places[2 * k + 1]];
  return { page, objects, places };
}

export function selectedShapesOf(page: Page, selection: readonly string[]): Shape[] {
  return selectedObjectsOf(page, selection).filter((o): o is Shape => o.type === "shape");
}

/** Copies of the selected shapes (and of selected connectors between two copied shapes), added on top of the default layer. */
export function duplicateSelectionIn(page: Page, selection: readonly string[]): { page: Page; ids: string[] } | null {
  const sel = new Set(selection);
  const objects = allObjects(page);
  const copies: DiagramObject[] = [];
  const newIdOf = new Map<string, string>();
  for (const o of objects) {
    if (o.type !== "shape" || !sel.has(o.id)) continue;
    const id = createId("s");
    const copy: Shape = { ...o, id, x: o.x + DUPLICATE_OFFSET, y: o.y + DUPLICATE_OFFSET, style: { ...o.style } };
    delete (copy as { groupId?: string }).groupId;
    if (o.groupId !== undefined) copy.groupId = "copy-" + o.groupId;
    newIdOf.set(o.id, id);
    copies.push(copy);
  }
  for (const o of objects) {
    if (o.type !== "connector" || !sel.has(o.id)) continue;
    const from = newIdOf.get(o.from.shapeId);
    const to = newIdOf.get(o.to.shapeId);
    if (from === undefined || to === undefined) continue;
    const copy: Connector = {
      ...o,
      id: createId("c"),
      from: { ...o.from, shapeId: from },
      to: { ...o.to, shapeId: to },
      style: { ...o.style },
    };
    copies.push(copy);
  }
  if (copies.length === 0) return null;
  return { page: addObjects(page, copies), ids: copies.map((c) => c.id) };
}

export function deleteSelectionIn(page: Page, selection: readonly string[]): Page | null {
  if (selection.length === 0) return null;
  return removeObjects(page, new Set(selection));
}

/** Within each layer, the unselected objects followed by the selected ones ("front"), or the reverse ("back"). */
export function reorderSelection(page: Page, selection: readonly string[], where: "front" | "back"): Page {
  const sel = new Set(selection);
  const layers = page.layers.map((layer) => {
    const picked = layer.objects.filter((o) => sel.has(o.id));
    const rest = layer.objects.filter((o) => !sel.has(o.id));
    return { ...layer, objects: where === "front" ? [...rest, ...picked] : [...picked, ...rest] };
  });
  return { ...page, layers };
}

export function groupSelectionIn(page: Page, selection: readonly string[]): Page | null {
  const shapes = selectedShapesOf(page, selection);
  if (shapes.length < 2) return null;
  const groupId = createId("g");
  return replaceObjects(page, shapes.map((s) => withoutGroup(s, groupId)));
}

export function ungroupSelectionIn(page: Page, selection: readonly string[]): Page | null {
  const grouped = selectedShapesOf(page, selection).filter((s) => s.groupId !== undefined);
  if (grouped.length === 0) return null;
  return replaceObjects(page, grouped.map((s) => withoutGroup(s)));
}

/** A copy of the shape with its group field removed, or set (last in field order) when a group id is given. */
function withoutGroup(s: Shape, groupId?: string): Shape {
  const copy: Shape = { ...s };
  delete (copy as { groupId?: string }).groupId;
  if (groupId !== undefined) copy.groupId = groupId;
  return copy;
}

export function toggleTextStyleIn(page: Page, selection: readonly string[], which: "bold" | "italic"): Page | null {
  const shapes = selectedShapesOf(page, selection);
  if (shapes.length === 0) return null;
  const changed = shapes.map((s): Shape => {
    if (which === "bold") return { ...s, style: { ...s.style, fontWeight: s.style.fontWeight >= 700 ? 500 : 700 } };
    return { ...s, style: { ...s.style, fontStyle: s.style.fontStyle === "italic" ? "normal" : "italic" } };
  });
  return replaceObjects(page, changed);
}

export function setConnectorKindIn(page: Page, selection: readonly string[], kind: ConnectorKind): Page | null {
  const connectors = selectedObjectsOf(page, selection).filter((o): o is Connector => o.type === "connector");
  if (connectors.length === 0) return null;
  return replaceObjects(page, connectors.map((c) => ({ ...c, kind })));
}

export function alignSelectionIn(page: Page, selection: readonly string[], mode: AlignMode): Page | null {
  const shapes = selectedShapesOf(page, selection);
  if (shapes.length < 2) return null;
  return replaceObjects(page, alignShapes(shapes, mode));
}

export function distributeSelectionIn(page: Page, selection: readonly string[], axis: DistributeAxis): Page | null {
  const shapes = selectedShapesOf(page, selection);
  if (shapes.length < 3) return null;
  return replaceObjects(page, distributeShapes(shapes, axis));
}

/** What automatic layout works on: the selected shapes when two or more, else every shape of the visible layers; with the connectors among them. */
export function layoutScope(page: Page, selection: readonly string[]): { shapes: Shape[]; connectors: Connector[] } | null {
  const selected = selectedShapesOf(page, selection);
  const shapes = selected.length >= 2 ? selected : pageShapes(page, true);
  if (shapes.length < 2) return null;
  const ids = new Set(shapes.map((s) => s.id));
  const connectors = pageConnectors(page).filter((c) => ids.has(c.from.shapeId) && ids.has(c.to.shapeId));
  return { shapes, connectors };
}

export function selectAllIds(page: Page): string[] {
  return wholePageSelection(page);
}

/** The ids of the selection that name an object of the page, in their order; the same list when every one does. */
export function selectionOn(page: Page, selection: string[]): string[] {
  if (selection.length === 0 || selectsWholePage(selection, page)) return selection;
  const ids = new Set<string>();
  for (const layer of page.layers) for (const o of layer.objects) ids.add(o.id);
  return selection.every((id) => ids.has(id)) ? selection : selection.filter((id) => ids.has(id));
}

export function zoomInValue(zoom: number): number {
  return Math.min(ZOOM_MAX, zoom + ZOOM_STEP);
}

export function zoomOutValue(zoom: number): number {
  return Math.max(ZOOM_MIN, zoom - ZOOM_STEP);
}

/** The view that centres the page's content box (margin 48) in a canvas of W by H pixels. */
export function fitView(page: Page, W: number, H: number): { zoom: number; pan: Point } {
  const b = contentBounds(page, FIT_MARGIN);
  const z = clampZoom(Math.min(W / b.w, H / b.h, FIT_MAX_ZOOM));
  return { zoom: z, pan: { x: (W - b.w * z) / 2 - b.x * z, y: (H - b.h * z) / 2 - b.y * z } };
}

/** The document with the page of the same id renamed; an empty name (after trimming) keeps the old one. */
export function renamePageIn(doc: DiagramDocument, id: string, text: string): DiagramDocument | null {
  const page = doc.pages.find((p) => p.id === id);
  if (!page) return null;
  const name = text.trim() || page.name;
  return { ...doc, pages: doc.pages.map((p) => (p.id === id ? { ...p, name } : p)) };
}
