// What a gesture shows above the page: the rubber band, the preview of a
// shape being drawn, the preview line of a connector being made, the
// alignment guides of a move and the handles of the one selected shape. Each
// mark is an element of its own whose box hugs what it shows, so that a
// change of one mark repaints only the area it covers, even where the
// browser paints without compositing.
import type { CSSProperties, JSX, Ref } from "react";
import { PageLayer } from "./PageLayer";
import type { Shape } from "../model/document";
import type { AlignmentGuide, Point } from "../model/geometry";
import { handlePoint, HANDLE_NAMES, HANDLE_SIZE, rectFromPoints, SELECTION_COLOR } from "./surface";

/** What the marks draw of a gesture under way. */
export type Preview =
  | { kind: "band"; start: Point; current: Point; rubber: boolean }
  | { kind: "line"; from: Point; to: Point }
  | null;

/**
 * A rectangle as path data, drawn like an SVG rect (from the top-left corner
 * clockwise; nothing when a side is not positive). Marks are paths rather
 * than rects because the browser treats a rect's position as style, and
 * restyling re-layers more than redrawing a path.
 */
export function boxPath(x: number, y: number, w: number, h: number): string {
  return w > 0 && h > 0 ? `M ${x} ${y} h ${w} v ${h} h ${-w} Z` : "";
}

/**
 * The rubber band as a box with a border: as it grows from its start corner,
 * the browser repaints only the strips it gained, not the whole band. Its
 * border of 1 page unit is centred on the band's edges, as a stroke is.
 */
function RubberBand({ start, current }: { start: Point; current: Point }): JSX.Element {
  const b = rectFromPoints(start, current);
  const style: CSSProperties = {
    position: "absolute",
    left: b.x - 0.5,
    top: b.y - 0.5,
    width: Math.max(1, b.w) + 1,
    height: Math.max(1, b.h) + 1,
    boxSizing: "border-box",
    border: `1px solid ${SELECTION_COLOR}`,
    background: "rgba(217,130,43,0.12)",
    pointerEvents: "none",
  };
  return <div className="rubber-band" style={style} />;
}

export interface GestureMarksProps {
  preview: Preview;
  guides: readonly AlignmentGuide[];
  zoom: number;
  /** The shape whose handles are shown, or none. */
  handleShape: Shape | null;
  /**
   * Given while a move carries the shape: the handles are drawn where the
   * shape was at the press and this ref shifts them with the moving objects,
   * so that a pointer move repaints one small box instead of eight.
   */
  handleLayerRef?: Ref<SVGSVGElement>;
}

export function GestureMarks({ preview, guides, zoom, handleShape, handleLayerRef }: GestureMarksProps): JSX.Element {
  const hs = HANDLE_SIZE / zoom;
  let pre: JSX.Element | null = null;
  if (preview?.kind === "band") {
    if (preview.rubber) pre = <RubberBand start={preview.start} current={preview.current} />;
    else {
      const b = rectFromPoints(preview.start, preview.current);
      pre = (
        <PageLayer anchor={b} className="page-mark" inert>
          <path className="draw-preview" d={boxPath(b.x, b.y, Math.max(1, b.w), Math.max(1, b.h))} fill="none" stroke={SELECTION_COLOR} strokeDasharray="4 3" />
        </PageLayer>
      );
    }
  } else if (preview?.kind === "line") {
    pre = (
      <PageLayer anchor={preview.from} className="page-mark" inert>
        <line className="connect-preview" x1={preview.from.x} y1={preview.from.y} x2={preview.to.x} y2={preview.to.y} stroke={SELECTION_COLOR} strokeDasharray="5 4" />
      </PageLayer>
    );
  }
  return (
    <>
      {pre}
      {guides.map((g) => (
        <PageLayer key={g.axis} anchor={g.axis === "x" ? { x: g.at, y: 0 } : { x: 0, y: g.at }} className="page-mark" inert>
          <path
            className="guide-line"
            d={g.axis === "x" ? `M ${g.at} -2000 L ${g.at} 4000` : `M -2000 ${g.at} L 4000 ${g.at}`}
            fill="none"
            stroke={SELECTION_COLOR}
            strokeWidth={1 / zoom}
          />
        </PageLayer>
      ))}
      {handleShape && (
        <PageLayer layerRef={handleLayerRef} anchor={handleShape} className="page-mark" inert>
          {HANDLE_NAMES.map((name) => {
            const hp = handlePoint(handleShape, name);
            return (
              <path
                key={name}
                className={`handle handle-${name}`}
                d={boxPath(hp.x - hs / 2, hp.y - hs / 2, hs, hs)}
                fill="#fff"
                stroke={SELECTION_COLOR}
                strokeWidth={1 / zoom}
              />
            );
          })}
        </PageLayer>
      )}
    </>
  );
}
