// What the canvas draws of a page, in drawing order: the connectors of the
// visible layers whose two shapes are drawn, then the shapes of the visible
// layers, each in layer order and object order (so every connector lies
// beneath every shape). With it, a spatial index over the objects' drawing
// extents, so that the canvas can ask which objects lie near the view. Made
// once per page record and remembered. Pure: no DOM, no React.
import type { Connector, DiagramObject, Page, Shape } from "../model/document";
import { shapeIndex } from "../model/geometry";
import type { Box } from "../model/geometry";
import { connectorExtent, shapeExtent } from "./drawBounds";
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
}

const drawn = new WeakMap<Page, DrawnPage>();

/** The drawing of `page`, made on first use and remembered per page record. */
export function drawnPage(page: Page): DrawnPage {
  const known = drawn.get(page);
  if (known) return known;
  const shapes = shapeIndex(page, true);
  const connectors: Connector[] = [];
  const shapeList: Shape[] = [];
  for (const layer of page.layers) {
    if (!layer.visible) continue;
    for (const o of layer.objects) {
      if (o.type === "connector") {
        if (shapes.has(o.from.shapeId) && shapes.has(o.to.shapeId)) connectors.push(o);
      } else shapeList.push(o);
    }
  }
  const objects: DiagramObject[] = connectors.length === 0 ? shapeList : [...connectors, ...shapeList];
  const n = objects.length;
  const keys: string[] = new Array(n);
  const used = new Set<string>();
  const extents = new Float64Array(4 * n);
  for (let i = 0; i < n; i++) {
    const o = objects[i];
    // Identifiers are not checked for uniqueness when read; React keys must be.
    const key = used.has(o.id) ? `${o.id}#${i}` : o.id;
    used.add(key);
    keys[i] = key;
    const e = o.type === "shape" ? shapeExtent(o) : connectorExtent(o, shapes.get(o.from.shapeId)!, shapes.get(o.to.shapeId)!);
    extents[4 * i] = e[0];
    extents[4 * i + 1] = e[1];
    extents[4 * i + 2] = e[2];
    extents[4 * i + 3] = e[3];
  }
  const result: DrawnPage = { page, shapes, objects, connectorCount: connectors.length, keys, shapeOf: (id) => shapes.get(id), index: buildSpatialIndex(extents) };
  drawn.set(page, result);
  return result;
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
