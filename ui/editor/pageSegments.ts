// How the drawn objects near the view are split into SVG layers, bottom
// first. Objects go into chunks of consecutive positions in the drawing
// order, one SVG each, so that a change repaints only the chunk holding it
// and an object stays in the same chunk while the view changes. During a move
// or resize the moving objects of a chunk are drawn in SVGs of their own at
// their place in the stacking order (or, when the plan lifts them, in one SVG
// above the still objects of their kind), which the gesture shifts without
// redrawing anything else. A still object with a long text (drawn in runs)
// is a layer of its own: WebKit lays out every text of an SVG again when the
// SVG is made anew, and a chunk's objects are drawn in new SVGs when a gesture
// splits the chunk around its moving objects and when it ends; a layer of its
// own keeps such a text laid out until its own drawing changes. Pure: no DOM,
// no React.
import type { DiagramObject } from "../model/document";
import type { DragPlan } from "./dragPlan";
import { MOVING, STILL } from "./dragPlan";
import type { DrawnPage } from "./drawnPage";
import { CANVAS_WHOLE_LINE } from "./textRuns";

/** Objects per chunk. */
export const CHUNK = 200;

/**
 * Still objects with a long text that get layers of their own, at most;
 * any more near the view are drawn in their chunks, so that a page of long
 * texts does not make an SVG per object.
 */
export const MAX_OWN_LAYERS = 256;

/** True for an object whose text is drawn in runs. */
export function hasLongText(o: DiagramObject): boolean {
  return (o.type === "shape" ? o.text : o.label).length > CANVAS_WHOLE_LINE;
}

export interface Segment {
  /** A React key, stable for a chunk's first part while the chunk keeps objects near the view. */
  key: string;
  /** True: drawn by the gesture (shifted, or redrawn as resized). */
  moving: boolean;
  /** Positions in the drawn page's objects, bottom first. */
  positions: number[];
  /**
   * The position whose drawing the layer is placed on: for still objects the
   * chunk's first object, drawn or not, so that the layer's place does not
   * change as objects come near the view and go; else the first position.
   */
  anchorAt: number;
}

export interface PageSegments {
  connectors: Segment[];
  shapes: Segment[];
}

/**
 * The layers of the drawing: `near` are the positions of the objects near
 * the view; during a gesture, `movingNear` are those near the view as seen
 * from the shifted layers, of which only the moving objects are taken, and
 * the live connectors are left out (the gesture draws them).
 */
export function pageSegments(d: DrawnPage, near: Int32Array, plan: DragPlan | null, movingNear: Int32Array | null): PageSegments {
  const roles = plan?.roles ?? null;
  const cc = d.connectorCount;
  const out: PageSegments = { connectors: [], shapes: [] };
  const lifted: PageSegments = { connectors: [], shapes: [] };
  const liftedMoving = plan !== null && !plan.inPlace;

  let chunkId = -1;
  let chunkKey = "";
  let part = 0;
  let current: Segment | null = null;
  let list: Segment[] = out.connectors;
  let ownLayers = 0;

  const take = (i: number, moving: boolean) => {
    const isShape = i >= cc;
    const prefix = isShape ? "s" : "c";
    if (!moving && ownLayers < MAX_OWN_LAYERS && hasLongText(d.objects[i])) {
      ownLayers++;
      (isShape ? out.shapes : out.connectors).push({ key: `${prefix}:${d.keys[i]}`, moving: false, positions: [i], anchorAt: i });
      // The still objects after it start a new part of their chunk.
      current = null;
      return;
    }
    if (moving && liftedMoving) {
      const target = isShape ? lifted.shapes : lifted.connectors;
      if (target.length === 0) target.push({ key: prefix + "-lifted", moving: true, positions: [], anchorAt: i });
      target[0].positions.push(i);
      return;
    }
    const id = Math.floor((isShape ? i - cc : i) / CHUNK) * 2 + (isShape ? 1 : 0);
    if (id !== chunkId) {
      chunkId = id;
      chunkKey = prefix + Math.floor((isShape ? i - cc : i) / CHUNK);
      part = 0;
      current = null;
      list = isShape ? out.shapes : out.connectors;
    }
    if (current === null || current.moving !== moving) {
      const chunkStart = (isShape ? cc : 0) + Math.floor((isShape ? i - cc : i) / CHUNK) * CHUNK;
      current = { key: part === 0 ? chunkKey : `${chunkKey}.${part}`, moving, positions: [], anchorAt: moving ? i : chunkStart };
      part++;
      list.push(current);
    }
    current.positions.push(i);
  };

  if (roles === null || movingNear === null) {
    for (const i of near) take(i, false);
    return out;
  }
  // Merge the still objects near the view with the moving objects near the shifted view, in order.
  let a = 0;
  let b = 0;
  while (a < near.length || b < movingNear.length) {
    while (a < near.length && roles[near[a]] !== STILL) a++;
    while (b < movingNear.length && roles[movingNear[b]] !== MOVING) b++;
    const ia = a < near.length ? near[a] : Infinity;
    const ib = b < movingNear.length ? movingNear[b] : Infinity;
    if (ia === Infinity && ib === Infinity) break;
    if (ia < ib) {
      take(ia, false);
      a++;
    } else {
      take(ib, true);
      b++;
    }
  }
  out.connectors.push(...lifted.connectors);
  out.shapes.push(...lifted.shapes);
  return out;
}
