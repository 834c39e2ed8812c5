// Long lines drawn first in part are completed between frames. A long line
// (drawn in runs) first shows only its runs near the view, which is what the
// frame that shows it can afford; once shown, a line of up to
// MAX_COMPLETED_RUNS runs waits here to be drawn whole, and the waiting lines
// are drawn whole a few at a time, one batch per frame. The engine then has
// the whole line laid out before the view comes to the rest of it (a zoom out,
// View › Fit, a pan along it), and the frame that changes the view draws
// nothing new. Longer lines keep drawing only their runs near the view.
import { useEffect, useState } from "react";

/** A line of more runs than this is never drawn whole on the canvas. */
export const MAX_COMPLETED_RUNS = 64;
/** Runs completed per frame, at least one line's: about 10 ms of the engine's layout. */
export const RUNS_PER_FRAME = 64;

interface Waiting {
  runs: number;
  complete: () => void;
}

/** In the order the lines were shown. */
const waiting = new Set<Waiting>();
let scheduled = false;
/** Gestures running: lines wait until none is, so that no gesture's frame lays out more than it must. */
let holds = 0;

function completeSome(): void {
  scheduled = false;
  if (holds > 0) return;
  let budget = RUNS_PER_FRAME;
  for (const w of waiting) {
    if (budget <= 0) break;
    waiting.delete(w);
    budget -= w.runs;
    w.complete();
  }
  schedule();
}

function schedule(): void {
  if (scheduled || holds > 0 || waiting.size === 0) return;
  scheduled = true;
  // After the next frame is drawn, so that what the view needs now comes first.
  requestAnimationFrame(() => setTimeout(completeSome, 0));
}

/**
 * Whether a line of `runs` runs, drawn in part, may now be drawn whole: false
 * when it is first shown and whenever its `drawing` (its text and place)
 * changes, true from a later frame on. Always false for a line of more than
 * MAX_COMPLETED_RUNS runs, or when `wanted` is false. So a line that is moved,
 * or whose text changes, costs again only what is near the view.
 */
export function useCompletedLine(runs: number, wanted: boolean, drawing: string): boolean {
  const [completed, setCompleted] = useState<string | null>(null);
  const allowed = wanted && runs <= MAX_COMPLETED_RUNS;
  const complete = completed === drawing;
  useEffect(() => {
    if (!allowed || complete) return;
    const entry: Waiting = { runs, complete: () => setCompleted(drawing) };
    waiting.add(entry);
    schedule();
    return () => {
      waiting.delete(entry);
    };
  }, [allowed, complete, runs, drawing]);
  return allowed && complete;
}

/** Holds the lines waiting while a gesture runs; answers the function that lets them go on. */
export function holdLineCompletion(): () => void {
  holds++;
  let held = true;
  return () => {
    if (!held) return;
    held = false;
    holds--;
    schedule();
  };
}
