// One SVG layer of the page drawing, in page units. A browser that paints
// without compositing repaints a layer by the box around its own element and
// everything it draws, and the layer's element (1 × 1, its content overflows)
// would otherwise sit at the page's origin: a change of a few objects far
// from the origin would then repaint everything between them and the origin.
// The element is placed at `anchor`, a point on what the layer draws, and its
// view box maps page units back to where they were, so the drawing does not
// move by a pixel.
import type { CSSProperties, JSX, ReactNode, Ref } from "react";
import type { Point } from "../model/geometry";

export interface PageLayerProps {
  /** A page point on or near what the layer draws; taken to whole units. */
  anchor: Point;
  className: string;
  layerRef?: Ref<SVGSVGElement>;
  /** True for marks that never take the pointer. */
  inert?: boolean;
  children?: ReactNode;
}

/** The whole page unit at or before `v`; 0 for a value that is not finite. */
export function anchorUnit(v: number): number {
  return Number.isFinite(v) ? Math.floor(v) : 0;
}

export function PageLayer({ anchor, className, layerRef, inert = false, children }: PageLayerProps): JSX.Element {
  const x = anchorUnit(anchor.x);
  const y = anchorUnit(anchor.y);
  const style: CSSProperties = { position: "absolute", left: x, top: y, overflow: "visible" };
  if (inert) style.pointerEvents = "none";
  return (
    <svg ref={layerRef} className={className} width={1} height={1} viewBox={`${x} ${y} 1 1`} style={style}>
      {children}
    </svg>
  );
}

/** The corner of the drawing extent (left, top, right, bottom by position) of the object at position `i`. */
export function extentAnchor(extents: Float64Array, i: number): Point {
  return { x: extents[4 * i], y: extents[4 * i + 1] };
}
