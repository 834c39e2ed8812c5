// A uniform-grid index of boxes: which of many boxes meet a given box. The
// canvas builds one per drawn page (over the drawing bounds of its objects)
// and asks it, on every change of the view, which objects lie near the
// visible area. Pure: no DOM, no React.
import type { Box } from "../model/geometry";

/** An item covering more grid cells than this is kept apart and tested on every query. */
const MAX_CELLS_PER_ITEM = 64;
/** Cells per axis at most, whatever the spread of the boxes. */
const MAX_CELLS_PER_AXIS = 1024;

export interface SpatialIndex {
  /** Number of items indexed. */
  readonly size: number;
  /**
   * The numbers of the items whose boxes meet `box` (touching counts), in
   * ascending order. An empty or invalid box meets nothing.
   */
  query(box: Box): Int32Array;
}

/**
 * Builds an index over items given as 4 numbers each (left, top, right,
 * bottom) in `bounds`; item i is at bounds[4i .. 4i + 3]. Items with a
 * non-finite coordinate meet no box.
 */
export function buildSpatialIndex(bounds: Float64Array): SpatialIndex {
  const n = Math.floor(bounds.length / 4);
  let minX = Infinity;
  let minY = Infinity;
  let maxX = -Infinity;
  let maxY = -Infinity;
  let finite = 0;
  let sizeSum = 0;
  for (let i = 0; i < n; i++) {
    const x0 = bounds[4 * i];
    const y0 = bounds[4 * i + 1];
    const x1 = bounds[4 * i + 2];
    const y1 = bounds[4 * i + 3];
    if (!(Number.isFinite(x0) && Number.isFinite(y0) && Number.isFinite(x1) && Number.isFinite(y1))) continue;
    finite++;
    if (x0 < minX) minX = x0;
    if (y0 < minY) minY = y0;
    if (x1 > maxX) maxX = x1;
    if (y1 > maxY) maxY = y1;
    sizeSum += Math.max(x1 - x0, y1 - y0, 0);
  }
  if (finite === 0) {
    minX = minY = 0;
    maxX = maxY = 1;
  }
  const width = Math.max(maxX - minX, 0);
  const height = Math.max(maxY - minY, 0);
  // About one item per cell over the occupied area, and no smaller than half a typical item.
  const spread = Math.sqrt((width * height) / Math.max(finite, 1));
  const cell = Math.max(spread, sizeSum / Math.max(finite, 1) / 2, width / MAX_CELLS_PER_AXIS, height / MAX_CELLS_PER_AXIS, 1e-9);
  const cols = Math.max(1, Math.min(MAX_CELLS_PER_AXIS, Math.ceil(width / cell)));
  const rows = Math.max(1, Math.min(MAX_CELLS_PER_AXIS, Math.ceil(height / cell)));
  const cw = Math.max(width / cols, 1e-9);
  const ch = Math.max(height / rows, 1e-9);

  // Items outside the grid (there are none when built) fall into its border cells, queries likewise.
  const colOf = (x: number) => Math.min(cols - 1, Math.max(0, Math.floor((x - minX) / cw)));
  const rowOf = (y: number) => Math.min(rows - 1, Math.max(0, Math.floor((y - minY) / ch)));

  const cellCount = cols * rows;
  const counts = new Int32Array(cellCount + 1);
  const large: number[] = [];
  const placed = new Uint8Array(n);
  for (let i = 0; i < n; i++) {
    const x0 = bounds[4 * i];
    const y0 = bounds[4 * i + 1];
    const x1 = bounds[4 * i + 2];
    const y1 = bounds[4 * i + 3];
    if (!(Number.isFinite(x0) && Number.isFinite(y0) && Number.isFinite(x1) && Number.isFinite(y1))) continue;
    const c0 = colOf(x0);
    const c1 = colOf(x1);
    const r0 = rowOf(y0);
    const r1 = rowOf(y1);
    if ((c1 - c0 + 1) * (r1 - r0 + 1) > MAX_CELLS_PER_ITEM) {
      large.push(i);
      continue;
    }
    placed[i] = 1;
    for (let r = r0; r <= r1; r++) for (let c = c0; c <= c1; c++) counts[r * cols + c + 1]++;
  }
  // counts becomes the start of each cell's run in `items` (prefix sums).
  for (let k = 1; k <= cellCount; k++) counts[k] += counts[k - 1];
  const items = new Int32Array(counts[cellCount]);
  const fill = counts.slice(0, cellCount);
  for (let i = 0; i < n; i++) {
    if (!placed[i]) continue;
    const c0 = colOf(bounds[4 * i]);
    const c1 = colOf(bounds[4 * i + 2]);
    const r0 = rowOf(bounds[4 * i + 1]);
    const r1 = rowOf(bounds[4 * i + 3]);
    for (let r = r0; r <= r1; r++) for (let c = c0; c <= c1; c++) items[fill[r * cols + c]++] = i;
  }

  const stamp = new Uint32Array(n);
  let generation = 0;
  const meets = (i: number, qx0: number, qy0: number, qx1: number, qy1: number) =>
    bounds[4 * i] <= qx1 && bounds[4 * i + 2] >= qx0 && bounds[4 * i + 1] <= qy1 && bounds[4 * i + 3] >= qy0;

  return {
    size: n,
    query(box: Box): Int32Array {
      const qx0 = box.x;
      const qy0 = box.y;
      const qx1 = box.x + box.w;
      const qy1 = box.y + box.h;
      if (!(qx1 >= qx0 && qy1 >= qy0)) return new Int32Array(0);
      const out: number[] = [];
      for (const i of large) if (meets(i, qx0, qy0, qx1, qy1)) out.push(i);
      if (finite > 0 && qx1 >= minX && qx0 <= maxX && qy1 >= minY && qy0 <= maxY) {
        generation = (generation + 1) >>> 0;
        if (generation === 0) {
          stamp.fill(0);
          generation = 1;
        }
        const c0 = colOf(qx0);
        const c1 = colOf(qx1);
        const r0 = rowOf(qy0);
        const r1 = rowOf(qy1);
        for (let r = r0; r <= r1; r++) {
          for (let c = c0; c <= c1; c++) {
            const k = r * cols + c;
            for (let j = counts[k]; j < counts[k + 1]; j++) {
              const i = items[j];
              if (stamp[i] === generation) continue;
              stamp[i] = generation;
              if (meets(i, qx0, qy0, qx1, qy1)) out.push(i);
            }
          }
        }
      }
      const result = Int32Array.from(out);
      result.sort();
      return result;
    },
  };
}
