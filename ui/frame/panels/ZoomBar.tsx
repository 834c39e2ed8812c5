// The zoom bar of the status bar: out, the percentage (back to actual size), in, fit.
import type { JSX } from "react";
import { zoomInValue, zoomOutValue } from "../../editor/commands";

export interface ZoomBarProps {
  zoom: number;
  onZoom: (zoom: number) => void;
  onFit: () => void;
}

/** The zoom as a whole percentage, halves rounded upward. */
export function zoomPercent(zoom: number): string {
  return Math.round(zoom * 100) + "%";
}

export function ZoomBar({ zoom, onZoom, onFit }: ZoomBarProps): JSX.Element {
  return (
    <div className="zoom-bar">
      <button type="button" className="tool-btn" title="Zoom out" onClick={() => onZoom(zoomOutValue(zoom))}>
        −
      </button>
      <button type="button" className="tool-btn zoom-label" title="Actual size" onClick={() => onZoom(1)}>
        {zoomPercent(zoom)}
      </button>
      <button type="button" className="tool-btn" title="Zoom in" onClick={() => onZoom(zoomInValue(zoom))}>
        +
      </button>
      <button type="button" className="tool-btn" title="Zoom to fit" onClick={() => onFit()}>
        Fit
      </button>
    </div>
  );
}
