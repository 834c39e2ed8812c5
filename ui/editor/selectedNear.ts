// Which selected objects the selection layers mark: those near the view,
// split into the still ones and those a move or resize carries. Pure: no DOM,
// no React.
import type { Connector, Shape } from "../model/document";
import type { DragPlan } from "./dragPlan";
import { MOVING, STILL } from "./dragPlan";
import type { DrawnPage } from "./drawnPage";

export interface SelectedNear {
  shapes: Shape[];
  connectors: Connector[];
  movingShapes: Shape[];
  movingConnectors: Connector[];
}

/**
 * The selected objects near the view, still and moving apart; `selected`
 * none means that every object of the drawn page is selected. Connectors
 * that a gesture routes afresh are left out: their own layer draws them in
 * the selection colour.
 */
export function selectedNear(
  drawn: DrawnPage,
  shown: Int32Array,
  selected: ReadonlySet<string> | null,
  plan: DragPlan | null,
  movingShown: Int32Array | null,
): SelectedNear {
  const out: SelectedNear = { shapes: [], connectors: [], movingShapes: [], movingConnectors: [] };
  if (selected !== null && selected.size === 0) return out;
  const roles = plan?.roles;
  for (const i of shown) {
    if (roles && roles[i] !== STILL) continue;
    const o = drawn.objects[i];
    if (selected !== null && !selected.has(o.id)) continue;
    if (o.type === "shape") out.shapes.push(o);
    else out.connectors.push(o);
  }
  if (roles && movingShown) {
    for (const i of movingShown) {
      if (roles[i] !== MOVING) continue;
      const o = drawn.objects[i];
      if (selected !== null && !selected.has(o.id)) continue;
      if (o.type === "shape") out.movingShapes.push(o);
      else out.movingConnectors.push(o);
    }
  }
  return out;
}

