// The page as SVG layers, bottom first: the paper and grid, the chunks of still
// objects, the layers of the objects that a move or resize carries, and the
// connectors that a gesture routes afresh at every pointer move. Every view
// is memoised on its records, so a layer drawn again redraws only the objects
// whose records changed.
import { memo, useLayoutEffect, useReducer } from "react";
import type { JSX } from "react";
import type { Connector, Page, Shape } from "../model/document";
import type { Box } from "../model/geometry";
import { ConnectorView } from "./ConnectorView";
import { connectorExtent } from "./drawBounds";
import type { DragLayers } from "./dragLayers";
import type { DrawnPage } from "./drawnPage";
import type { Segment } from "./pageSegments";
import { GridLines } from "./GridLines";
import { extentAnchor, PageLayer } from "./PageLayer";
import { ShapeView } from "./ShapeView";
import { CANVAS_WHOLE_LINE } from "./textRuns";

/** The paper and the grid, beneath everything. */
const ORIGIN = { x: 0, y: 0 };

export const Paper = memo(function Paper({ page }: { page: Page }) {
  return (
    <PageLayer anchor={ORIGIN} className="page-layer">
      <rect className="page-paper" x={0} y={0} width={page.width} height={page.height} fill={page.background} />
      {page.grid.visible && <GridLines size={page.grid.size} width={page.width} height={page.height} />}
    </PageLayer>
  );
});

/** Re-renders the caller whenever the gesture moves on, while `drag` is given; answers how many times it did. */
export function useDragTicks(drag: DragLayers | null): number {
  const [ticks, tick] = useReducer((n: number) => n + 1, 0);
  useLayoutEffect(() => (drag ? drag.subscribe(tick) : undefined), [drag]);
  return ticks;
}

/**
 * The views of the objects at `positions`. Only objects with a long text are
 * given the part of the page near the view (they draw only what meets it), so
 * that a change of that part redraws no other object.
 */
function views(drawn: DrawnPage, positions: readonly number[], editingId: string | null, shapeOf: (id: string) => Shape | undefined, near: Box): JSX.Element[] {
  const out: JSX.Element[] = [];
  for (const i of positions) {
    const o = drawn.objects[i];
    const key = drawn.keys[i];
    if (o.type === "shape") {
      const shape = shapeOf(o.id) ?? o;
      out.push(<ShapeView key={key} shape={shape} hiddenText={o.id === editingId} near={shape.text.length > CANVAS_WHOLE_LINE ? near : undefined} />);
    } else {
      const from = shapeOf(o.from.shapeId);
      const to = shapeOf(o.to.shapeId);
      if (from && to) out.push(<ConnectorView key={key} connector={o} from={from} to={to} selected={false} near={o.label.length > CANVAS_WHOLE_LINE ? near : undefined} />);
    }
  }
  return out;
}

export interface SegmentLayersProps {
  drawn: DrawnPage;
  segments: readonly Segment[];
  kind: "connectors" | "shapes";
  editingId: string | null;
  drag: DragLayers | null;
  /** The part of the page near the view. */
  near: Box;
}

/** The layers of one kind of object, in order. */
export const SegmentLayers = memo(function SegmentLayers({ drawn, segments, kind, editingId, drag, near }: SegmentLayersProps) {
  const className = kind === "connectors" ? "page-layer page-connectors" : "page-layer page-shapes";
  const still = (id: string) => drawn.shapes.get(id);
  return (
    <>
      {segments.map((seg) =>
        seg.moving && drag ? (
          <MovingLayer key={seg.key} className={className} drawn={drawn} positions={seg.positions} anchorAt={seg.anchorAt} editingId={editingId} drag={drag} near={near} />
        ) : (
          <PageLayer key={seg.key} anchor={extentAnchor(drawn.extents, seg.anchorAt)} className={className}>
            {views(drawn, seg.positions, editingId, still, near)}
          </PageLayer>
        ),
      )}
    </>
  );
});

interface MovingLayerProps {
  className: string;
  drawn: DrawnPage;
  positions: readonly number[];
  anchorAt: number;
  editingId: string | null;
  drag: DragLayers;
  near: Box;
}

/**
 * Objects that a gesture carries. A move shifts the layer as a whole and
 * never redraws it; a resize redraws it with the resized shape.
 */
function MovingLayer({ className, drawn, positions, anchorAt, editingId, drag, near }: MovingLayerProps): JSX.Element {
  const resize = drag.plan.kind === "resize";
  useDragTicks(resize ? drag : null);
  const shapeOf = resize ? (id: string) => drag.current(id) : (id: string) => drawn.shapes.get(id);
  return (
    <PageLayer layerRef={resize ? undefined : drag.shiftedLayer} anchor={extentAnchor(drawn.extents, anchorAt)} className={className + " page-moving"}>
      {views(drawn, positions, editingId, shapeOf, drag.window ?? near)}
    </PageLayer>
  );
}

export interface LiveConnectorsProps {
  drag: DragLayers;
  /** The part of the page near the view. */
  near: Box;
  /** The selected ids; none when every object of the page the gesture started on is selected. */
  selection: ReadonlySet<string> | null;
}

/**
 * The connectors with one end moving (or an end resized), routed afresh at
 * every pointer move from the shapes as the gesture has them; drawn above the
 * still connectors and beneath every shape, in the selection colour when
 * selected. Only those near the view are drawn.
 */
export function LiveConnectors({ drag, near, selection }: LiveConnectorsProps): JSX.Element | null {
  useDragTicks(drag);
  const { base, live } = drag.plan;
  if (live.length === 0) return null;
  const out: JSX.Element[] = [];
  let anchor: { x: number; y: number } | null = null;
  const x1 = near.x + near.w;
  const y1 = near.y + near.h;
  for (const i of live) {
    const c = base.objects[i] as Connector;
    const from = drag.current(c.from.shapeId);
    const to = drag.current(c.to.shapeId);
    if (!from || !to) continue;
    const e = connectorExtent(c, from, to);
    if (e[0] > x1 || e[2] < near.x || e[1] > y1 || e[3] < near.y) continue;
    anchor ??= { x: e[0], y: e[1] };
    out.push(
      <ConnectorView
        key={base.keys[i]}
        connector={c}
        from={from}
        to={to}
        selected={selection === null || selection.has(c.id)}
        near={c.label.length > CANVAS_WHOLE_LINE ? near : undefined}
      />,
    );
  }
  return (
    <PageLayer anchor={anchor ?? ORIGIN} className="page-layer page-connectors page-live">
      {out}
    </PageLayer>
  );
}
