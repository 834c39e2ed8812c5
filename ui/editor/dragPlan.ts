// How a move or resize under way is drawn, decided once at the press: which
// drawn objects go with the gesture, which connectors are routed afresh at
// every pointer move, and whether the moving objects can keep their places in
// the stacking order. Pure: no DOM, no React.
import type { Shape } from "../model/document";
import type { DrawnPage } from "./drawnPage";

/** Roles of drawn objects during a gesture. */
export const STILL = 0;
/** Moves with the gesture as it is: a moving shape, or a connector whose two shapes both move. */
export const MOVING = 1;
/** A connector routed afresh at every pointer move: one end moves and the other does not, or an end is resized. */
export const LIVE = 2;

/** Moves whose objects fall into more separate runs of the stacking order than this are lifted above the still objects. */
export const MAX_IN_PLACE_RUNS = 16;

export interface DragPlan {
  base: DrawnPage;
  /** "move": the moving objects are shifted as a whole; "resize": the one shape changes size. */
  kind: "move" | "resize";
  /** The role of each drawn object, by position in `base.objects`. */
  roles: Uint8Array;
  /** Positions of the moving objects, bottom first. */
  moving: Int32Array;
  /** Positions of the live connectors, bottom first. */
  live: Int32Array;
  /**
   * True: the moving objects are drawn at their places in the stacking order.
   * False (too many separate runs): the moving connectors are drawn above the
   * still connectors and the moving shapes above the still shapes while the
   * gesture lasts.
   */
  inPlace: boolean;
}

/** Number of separate runs of `MOVING` objects, counting connectors and shapes apart. */
export function movingRuns(roles: Uint8Array, connectorCount: number): number {
  let runs = 0;
  for (let i = 0; i < roles.length; i++) {
    if (roles[i] === MOVING && (i === 0 || i === connectorCount || roles[i - 1] !== MOVING)) runs++;
  }
  return runs;
}

/** The plan of a gesture that moves (or, for "resize", resizes) `shapes` on the drawn page; none when nothing drawn moves. */
export function planDrag(base: DrawnPage, shapes: readonly Shape[], kind: "move" | "resize"): DragPlan | null {
  const ids = new Set<string>();
  for (const s of shapes) ids.add(s.id);
  const objects = base.objects;
  const roles = new Uint8Array(objects.length);
  const moving: number[] = [];
  const live: number[] = [];
  for (let i = 0; i < objects.length; i++) {
    const o = objects[i];
    if (o.type === "shape") {
      if (ids.has(o.id)) {
        roles[i] = MOVING;
        moving.push(i);
      }
      continue;
    }
    const from = ids.has(o.from.shapeId);
    const to = ids.has(o.to.shapeId);
    if (!from && !to) continue;
    if (kind === "move" && from && to) {
      roles[i] = MOVING;
      moving.push(i);
    } else {
      roles[i] = LIVE;
      live.push(i);
    }
  }
  if (moving.length === 0) return null;
  return {
    base,
    kind,
    roles,
    moving: Int32Array.from(moving),
    live: Int32Array.from(live),
    inPlace: movingRuns(roles, base.connectorCount) <= MAX_IN_PLACE_RUNS,
  };
}
