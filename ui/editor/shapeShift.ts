// A move of many shapes, committed at every pointer move, without looking
// every object up by id again: where the moving shapes sit in the page's
// layers is found once at the press, and each move copies the layers and puts
// the shifted shapes in those places. The page it gives is the one that
// `replaceShapes` gives for the shapes moved by the offset. Pure: no DOM, no
// React.
import type { Layer, Page, Shape } from "../model/document";
import { replaceShapes } from "./surface";

export interface ShapeShift {
  /** The shapes as they were at the press. */
  origin: readonly Shape[];
  /** The pages whose layers are known to hold the shapes in the planned places: the press's and the last shifted one. */
  known: Set<Page>;
  /** Per layer, the places of the shapes to replace and, for each, the origin shape that replaces it. */
  places: ReadonlyArray<{ at: Int32Array; from: Int32Array }>;
}

/** Finds where the shapes of `origin` sit in `page` (every layer, as `replaceShapes` replaces in every layer). */
export function planShapeShift(page: Page, origin: readonly Shape[]): ShapeShift {
  // Of several origin shapes with one id, the last replaces, as in replaceShapes.
  const byId = new Map<string, number>();
  origin.forEach((s, k) => byId.set(s.id, k));
  const places = page.layers.map((layer) => {
    const at: number[] = [];
    const from: number[] = [];
    layer.objects.forEach((o, j) => {
      if (o.type !== "shape") return;
      const k = byId.get(o.id);
      if (k === undefined) return;
      at.push(j);
      from.push(k);
    });
    return { at: Int32Array.from(at), from: Int32Array.from(from) };
  });
  return { origin, places, known: new Set([page]) };
}

/** `page` with the planned shapes moved by (dx, dy) from where they were at the press. */
export function shiftedPage(plan: ShapeShift, page: Page, dx: number, dy: number): Page {
  const moved = plan.origin.map((s) => ({ ...s, x: s.x + dx, y: s.y + dy }));
  if (moved.length === 0) return page;
  // The places hold for the pages made here; any other page (an undo during the gesture) is looked up by id.
  if (!plan.known.has(page)) return replaceShapes(page, moved);
  let any = false;
  const layers: Layer[] = page.layers.map((layer, li) => {
    const { at, from } = plan.places[li];
    if (at.length === 0) return layer;
    any = true;
    const objects = layer.objects.slice();
    for (let i = 0; i < at.length; i++) objects[at[i]] = moved[from[i]];
    return { ...layer, objects };
  });
  if (!any) return page;
  const next = { ...page, layers };
  plan.known.clear();
  plan.known.add(next);
  return next;
}
