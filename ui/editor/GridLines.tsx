// The grid of a page: vertical and horizontal lines every grid step across
// the page, in one group, 1 page unit wide so that they scale with the zoom.
import { memo } from "react";
import type { JSX } from "react";

/** Grids with more lines than this are drawn as a pattern, so a huge page cannot flood the page with elements. */
const MAX_GRID_LINES = 2000;

export interface GridLinesProps {
  size: number;
  width: number;
  height: number;
}

export const GridLines = memo(function GridLines({ size, width, height }: GridLinesProps) {
  const step = Math.max(size, 1);
  const stroke = "rgba(22,57,122,0.08)";
  const cols = width >= 0 ? Math.floor(width / step) + 1 : 0;
  const rows = height >= 0 ? Math.floor(height / step) + 1 : 0;
  if (!(cols + rows <= MAX_GRID_LINES)) {
    // Too many lines to draw one by one: one tile per cell, lines on its left and top edges.
    const id = `page-grid-${step}`;
    return (
      <g className="page-grid">
        <defs>
          <pattern id={id} width={step} height={step} patternUnits="userSpaceOnUse">
            <path d={`M 0 ${step} V 0 H ${step}`} fill="none" stroke={stroke} strokeWidth={1} />
          </pattern>
        </defs>
        <rect x={0} y={0} width={Math.max(0, width)} height={Math.max(0, height)} fill={`url(#${id})`} />
      </g>
    );
  }
  const lines: JSX.Element[] = [];
  for (let i = 0; i < cols; i++) {
    const x = i * step;
    lines.push(<line key={`x${i}`} x1={x} y1={0} x2={x} y2={height} />);
  }
  for (let i = 0; i < rows; i++) {
    const y = i * step;
    lines.push(<line key={`y${i}`} x1={0} y1={y} x2={width} y2={y} />);
  }
  return (
    <g className="page-grid" stroke={stroke} strokeWidth={1}>
      {lines}
    </g>
  );
});
