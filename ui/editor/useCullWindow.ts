// The part of the page the canvas keeps drawn, as a hook: the window of
// cullWindow for the current view, kept across renders, and made afresh
// after the frame that shows a view change when it has become due (close to
// the view's edge, or far too large), so that a pan or zoom step is drawn by
// one transform and the objects it brings near are taken in between steps.
import { useEffect, useRef, useState } from "react";
import type { Point } from "../model/geometry";
import { cullWindow, windowIsStale } from "./cullWindow";
import type { CullWindow, ViewSize } from "./cullWindow";

/** A window that holds every object. */
export const EVERYWHERE: CullWindow = { x: -Infinity, y: -Infinity, w: Infinity, h: Infinity };

export function useCullWindow(zoom: number, pan: Point, size: ViewSize, drawAll: boolean): CullWindow {
  const kept = useRef<CullWindow | null>(null);
  // Bumped after a frame to make the window afresh; `seen` is the bump the kept window was made at.
  const [refreshes, setRefreshes] = useState(0);
  const seen = useRef(0);
  const fresh = seen.current !== refreshes;
  seen.current = refreshes;
  const near = drawAll ? EVERYWHERE : cullWindow(fresh ? null : kept.current, zoom, pan, size);
  kept.current = near;
  const due = !drawAll && windowIsStale(near, zoom, pan, size);
  useEffect(() => {
    if (!due) return;
    // After the next frame: a task queued from an animation callback runs once the frame is painted.
    let timer = 0;
    const frame = requestAnimationFrame(() => {
      timer = window.setTimeout(() => setRefreshes((n) => n + 1), 0);
    });
    return () => {
      cancelAnimationFrame(frame);
      clearTimeout(timer);
    };
  }, [due, near]);
  return near;
}
