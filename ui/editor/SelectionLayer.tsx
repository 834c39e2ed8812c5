// The selection, drawn apart from the objects: the outlines of the selected
// shapes, or the lines and arrowheads of the selected connectors, in the
// selection colour over the objects' own drawing. Selecting and deselecting
// thus redraw this layer alone, never the objects; and the outlines of many
// objects are joined into one path per line width, so that even a selection
// of everything near the view is a handful of elements.
import { memo, useCallback } from "react";
import type { JSX, Ref } from "react";
import type { Connector, Shape } from "../model/document";
import { drawnLineWidth } from "../model/drawnStyle";
import type { DragLayers } from "./dragLayers";
import { useDragTicks } from "./PageDrawing";
import { PageLayer } from "./PageLayer";
import { connectorPaths, shapePaths } from "./pathMemo";
import { SELECTION_COLOR } from "./surface";

const ORIGIN = { x: 0, y: 0 };

export interface ShapeSelectionProps {
  shapes: readonly Shape[];
  layerRef?: Ref<SVGSVGElement>;
}

/** The outlines (and a note's folded corner) of the selected shapes near the view. */
export const ShapeSelection = memo(function ShapeSelection({ shapes, layerRef }: ShapeSelectionProps) {
  const byWidth = new Map<number, string[]>();
  const rotated: JSX.Element[] = [];
  for (const s of shapes) {
    const p = shapePaths(s);
    const d = p.fold === "" ? p.outline : p.outline + " " + p.fold;
    const width = drawnLineWidth(s.style.strokeWidth);
    if (p.transform !== undefined) {
      rotated.push(<path key={rotated.length} transform={p.transform} d={d} fill="none" stroke={SELECTION_COLOR} strokeWidth={width} />);
      continue;
    }
    const list = byWidth.get(width);
    if (list) list.push(d);
    else byWidth.set(width, [d]);
  }
  if (shapes.length === 0) return null;
  return (
    <PageLayer layerRef={layerRef} anchor={shapes[0]} className="page-layer selection-layer">
      {[...byWidth].map(([w, ds]) => (
        <path key={String(w)} className="selection-outline" d={ds.join(" ")} fill="none" stroke={SELECTION_COLOR} strokeWidth={w} />
      ))}
      {rotated}
    </PageLayer>
  );
});

export interface ConnectorSelectionProps {
  connectors: readonly Connector[];
  /** The shape of a connector end, as drawn. */
  shapeOf: (id: string) => Shape | undefined;
  layerRef?: Ref<SVGSVGElement>;
}

/** The lines and arrowheads of the selected connectors near the view. */
export const ConnectorSelection = memo(function ConnectorSelection({ connectors, shapeOf, layerRef }: ConnectorSelectionProps) {
  const byWidth = new Map<number, string[]>();
  const arrows: string[] = [];
  let anchor: { x: number; y: number } | null = null;
  for (const c of connectors) {
    const from = shapeOf(c.from.shapeId);
    const to = shapeOf(c.to.shapeId);
    if (!from || !to) continue;
    const p = connectorPaths(c, from, to);
    anchor ??= p.route.points[0] ?? null;
    const width = drawnLineWidth(c.style.strokeWidth);
    const list = byWidth.get(width);
    if (list) list.push(p.line);
    else byWidth.set(width, [p.line]);
    if (p.arrows !== "") arrows.push(p.arrows);
  }
  if (connectors.length === 0) return null;
  return (
    <PageLayer layerRef={layerRef} anchor={anchor ?? ORIGIN} className="page-layer selection-layer">
      {[...byWidth].map(([w, ds]) => (
        <path
          key={String(w)}
          className="selection-line"
          d={ds.join(" ")}
          fill="none"
          stroke={SELECTION_COLOR}
          strokeWidth={w}
          strokeLinecap="round"
          strokeLinejoin="round"
        />
      ))}
      {arrows.length > 0 && <path d={arrows.join(" ")} fill={SELECTION_COLOR} />}
    </PageLayer>
  );
});

export interface MovingSelectionProps {
  drag: DragLayers;
  shapes: readonly Shape[];
  connectors: readonly Connector[];
}

/** The selection of the objects a gesture carries: shifted with them by a move, redrawn by a resize. */
export function MovingSelection({ drag, shapes, connectors }: MovingSelectionProps): JSX.Element | null {
  const resize = drag.plan.kind === "resize";
  useDragTicks(resize ? drag : null);
  const shapeOf = useCallback((id: string) => drag.current(id), [drag]);
  if (resize) {
    const now = shapes.map((s) => drag.current(s.id) ?? s);
    return <ShapeSelection shapes={now} />;
  }
  if (connectors.length > 0) return <ConnectorSelection connectors={connectors} shapeOf={shapeOf} layerRef={drag.shiftedLayer} />;
  return <ShapeSelection shapes={shapes} layerRef={drag.shiftedLayer} />;
}
