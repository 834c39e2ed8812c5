// What the canvas draws of a page, in drawing order: the connectors of the
// visible layers whose two shapes are drawn, then the shapes of the visible
// layers, each in layer order and object order (so every connector lies
// beneath every shape). With it, a spatial index over the objects' drawing
// extents, so that the canvas can ask which objects lie near the view. Made
// once per page record and remembered; a page that differs from the last one
// made only in some records (a move, a restyle, a text) is made from it,
// recomputing only what those records change. Pure: no DOM, no React.
import type { Connector, DiagramObject, Page, Shape } from "../model/document";
import type { Box } from "../model/geometry";
import { writeConnectorExtent, writeShapeExtent } from "./drawBounds";
import { buildSpatialIndex } from "./spatialIndex";
import type { SpatialIndex } from "./spatialIndex";

export interface DrawnPage {
  page: Page;
  /** The shapes of the visible layers by id, locked layers included; the first of equal ids wins. */
  shapes: Map<string, Shape>;
  /** Everything drawn, bottom first: connectors, then shapes. */
  objects: DiagramObject[];
  /** How many of `objects` are connectors (they come first). */
  connectorCount: number;
  /** A key per object, unique within the page even when identifiers repeat. */
  keys: string[];
  /** `shapes.get`, as a function that stays the same for the page. */
  shapeOf: (id: string) => Shape | undefined;
  /** Over the drawing extents of `objects`, by position in `objects`. */
  index: SpatialIndex;
  /** The drawing extents: left, top, right, bottom of each object, by position. */
  extents: Float64Array;
  /** Per layer, the positions of its first drawn connector and its first shape. */
  layerStarts: ReadonlyArray<readonly [number, number]>;
}

const drawn = new WeakMap<Page, DrawnPage>();
/** The drawing made last, from which the next is made when the two pages differ only in some records. */
let latest: DrawnPage | null = null;

/** The drawing of `page`, made on first use and remembered per page record. */
export function drawnPage(page: Page): DrawnPage {
  const known = drawn.get(page);
  if (known) {
    latest = known;
    return known;
  }
  const result = (latest && updatedDrawing(latest, page)) ?? buildDrawnPage(page);
  drawn.set(page, result);
  latest = result;
  return result;
}

/** The drawing of `page`, made from nothing. */
export function buildDrawnPage(page: Page): DrawnPage {
  // Shapes first: whether a connector is drawn depends on its two shapes.
  const shapes = new Map<string, Shape>();
  const shapeList: Shape[] = [];
  // Identifiers are not checked for uniqueness when read; React keys must be, among connectors and among shapes.
  const shapeKeys: string[] = [];
  const starts: Array<[number, number]> = [];
  for (const layer of page.layers) {
    starts.push([0, shapeList.length]);
    if (!layer.visible) continue;
    for (const o of layer.objects) {
      if (o.type !== "shape") continue;
      // The first shape of an identifier is the one that connectors and picking name.
      if (shapes.has(o.id)) shapeKeys.push(`${o.id}#${shapeList.length}`);
      else {
        shapes.set(o.id, o);
        shapeKeys.push(o.id);
      }
      shapeList.push(o);
    }
  }
  const drawnConnectors: Connector[] = [];
  page.layers.forEach((layer, li) => {
    starts[li][0] = drawnConnectors.length;
    if (!layer.visible) return;
    for (const o of layer.objects) {
      if (o.type === "connector" && shapes.has(o.from.shapeId) && shapes.has(o.to.shapeId)) drawnConnectors.push(o);
    }
  });
  const cc = drawnConnectors.length;
  const objects: DiagramObject[] = cc === 0 ? shapeList : [...drawnConnectors, ...shapeList];
  const n = objects.length;
  const keys: string[] = new Array(n);
  const connectorIds = new Set<string>();
  const extents = new Float64Array(4 * n);
  for (let i = 0; i < cc; i++) {
    const c = drawnConnectors[i];
    keys[i] = connectorIds.has(c.id) ? `${c.id}#${i}` : c.id;
    connectorIds.add(c.id);
    writeConnectorExtent(c, shapes.get(c.from.shapeId)!, shapes.get(c.to.shapeId)!, extents, i);
  }
  for (let j = 0; j < shapeList.length; j++) {
    keys[cc + j] = shapeKeys[j];
    writeShapeExtent(shapeList[j], extents, cc + j);
  }
  return {
    page,
    shapes,
    objects,
    connectorCount: cc,
    keys,
    shapeOf: (id) => shapes.get(id),
    index: buildSpatialIndex(extents),
    extents,
    layerStarts: starts.map(([c, s]) => [c, cc + s] as const),
  };
}

/**
 * The drawing of `page` made from `prev`, when the two pages have the same
 * layers with the same visibility, holding objects of the same kinds and
 * identifiers in the same places, connectors joining the same shapes: then
 * every object keeps its position and only the records that changed (and the
 * connectors of shapes that changed) are measured again. Otherwise none.
 */
function updatedDrawing(prev: DrawnPage, page: Page): DrawnPage | null {
  const before = prev.page.layers;
  const after = page.layers;
  if (before.length !== after.length) return null;
  const changed: Array<[number, DiagramObject]> = [];
  for (let li = 0; li < after.length; li++) {
    const a = before[li];
    const b = after[li];
    if (a === b) continue;
    if (a.visible !== b.visible || a.objects.length !== b.objects.length) return null;
    if (!b.visible) continue;
    let [c, s] = prev.layerStarts[li];
    for (let j = 0; j < b.objects.length; j++) {
      const oa = a.objects[j];
      const ob = b.objects[j];
      if (oa.type !== ob.type || oa.id !== ob.id) return null;
      if (oa.type === "shape") {
        if (oa !== ob) changed.push([s, ob]);
        s++;
        continue;
      }
      const cb = ob as Connector;
      if (oa.from.shapeId !== cb.from.shapeId || oa.to.shapeId !== cb.to.shapeId) return null;
      if (!(prev.shapes.has(oa.from.shapeId) && prev.shapes.has(oa.to.shapeId))) continue;
      if (oa !== ob) changed.push([c, ob]);
      c++;
    }
  }
  // Past a quarter of the page, making it afresh costs no more.
  if (4 * changed.length > prev.objects.length) return null;

  const objects = prev.objects.slice();
  const extents = prev.extents.slice();
  let shapes = prev.shapes;
  const movedShapes = new Set<string>();
  for (const [i, o] of changed) {
    const old = objects[i];
    objects[i] = o;
    if (o.type === "shape") {
      // The first shape of an identifier is the one connectors and the map name.
      if (prev.shapes.get(o.id) === old) {
        if (shapes === prev.shapes) shapes = new Map(prev.shapes);
        shapes.set(o.id, o);
        movedShapes.add(o.id);
      }
      writeShapeExtent(o, extents, i);
    }
  }
  const cc = prev.connectorCount;
  for (let i = 0; i < cc; i++) {
    const c = objects[i] as Connector;
    if (c !== prev.objects[i] || movedShapes.has(c.from.shapeId) || movedShapes.has(c.to.shapeId)) {
      writeConnectorExtent(c, shapes.get(c.from.shapeId)!, shapes.get(c.to.shapeId)!, extents, i);
    }
  }
  const map = shapes;
  return {
    page,
    shapes: map,
    objects,
    connectorCount: cc,
    keys: prev.keys,
    shapeOf: map === prev.shapes ? prev.shapeOf : (id) => map.get(id),
    index: changed.length === 0 ? prev.index : buildSpatialIndex(extents),
    extents,
    layerStarts: prev.layerStarts,
  };
}

/** Every position of a drawn page, for drawing it whole. */
export function allPositions(d: DrawnPage): Int32Array {
  const out = new Int32Array(d.objects.length);
  for (let i = 0; i < out.length; i++) out[i] = i;
  return out;
}

/** The positions of the objects of `d` whose drawings meet `area`, bottom first. */
export function positionsIn(d: DrawnPage, area: Box): Int32Array {
  return d.index.query(area);
}
