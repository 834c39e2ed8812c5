// The drawing of one connector between its two shapes: a wide invisible line
// that carries the hover cursor, the line itself, its arrowheads and its
// label. Its route is remembered per record (pathMemo), so a view drawn again
// for the same connector and shapes routes nothing.
import { memo } from "react";
import type { Connector, Shape } from "../model/document";
import { drawnConnector } from "../model/drawnStyle";
import type { Box } from "../model/geometry";
import { connectorPaths } from "./pathMemo";
import { SELECTION_COLOR } from "./surface";
import { TextLine } from "./TextLine";
import { pageSpan } from "./textRuns";

export interface ConnectorViewProps {
  connector: Connector;
  from: Shape;
  to: Shape;
  /** Drawn in the selection colour; only connectors redrawn at every move of a gesture use it, the selection layer marks the others. */
  selected: boolean;
  /** The part of the page near the view, of which a long label draws only what meets it; absent to draw all. */
  near?: Box;
}

export const ConnectorView = memo(function ConnectorView({ connector, from, to, selected, near }: ConnectorViewProps) {
  const { route, line, arrows } = connectorPaths(connector, from, to);
  const c = drawnConnector(connector);
  const color = selected ? SELECTION_COLOR : c.style.stroke;
  return (
    <g data-connector-id={c.id}>
      {/* A wide transparent line, 10 screen pixels whatever the zoom, that carries the hover cursor. */}
      <path d={line} fill="none" stroke="transparent" strokeWidth={10} vectorEffect="non-scaling-stroke" />
      <path d={line} fill="none" stroke={color} strokeWidth={c.style.strokeWidth} strokeLinecap="round" strokeLinejoin="round" />
      {arrows !== "" && <path d={arrows} fill={color} />}
      {c.label !== "" && (
        <TextLine
          text={c.label}
          x={route.labelAt.x}
          y={route.labelAt.y}
          anchor="middle"
          font={{ family: c.style.fontFamily, size: c.style.fontSize }}
          fill={c.style.color}
          span={pageSpan(near)}
        />
      )}
    </g>
  );
});
