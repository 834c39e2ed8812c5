// A switch that makes the canvas draw every object of the page, in view or
// not, instead of only those near the visible area. Only the page's test hook
// turns it on, so that a browser test can compare what the culled drawing
// shows with the same region drawn whole.
let on = false;
const listeners = new Set<() => void>();

export function drawAllObjects(): boolean {
  return on;
}

export function setDrawAllObjects(value: boolean): void {
  if (value === on) return;
  on = value;
  for (const l of listeners) l();
}

/** Calls `listener` whenever the switch flips; returns the action that stops it. */
export function subscribeDrawAll(listener: () => void): () => void {
  listeners.add(listener);
  return () => {
    listeners.delete(listener);
  };
}
