// Steps of the editor benchmarks in a page that carries the frame probe
// (bench/frame-probe.mjs): pointer moves and keys sent one at a time, each
// after the frame that showed the one before, and sampled by the probe.

/** The box around repainted screen rectangles: its width and height, none when nothing was repainted. */
function boundingBox(rects) {
  if (rects.length === 0) return { w: 0, h: 0 };
  let [x0, y0, x1, y1] = [Infinity, Infinity, -Infinity, -Infinity];
  for (const [x, y, w, h] of rects) {
    x0 = Math.min(x0, x);
    y0 = Math.min(y0, y);
    x1 = Math.max(x1, x + w);
    y1 = Math.max(y1, y + h);
  }
  return { w: x1 - x0, h: y1 - y0 };
}

/** Time for the window's shell to show what the web process painted, before the repainted rectangles are taken. */
const SETTLE_MS = 40;

/**
 * Records the samples of the given event types while `steps` run, each step
 * waiting for its frame. With `damage` (the window's repainted rectangles since
 * the last call), each sample's phases also get the box the screen repainted.
 */
export async function sampled(p, types, steps, { damage = null } = {}) {
  await p.eval((t) => {
    window.__bench.samples = [];
    window.__bench.types = t;
  }, types);
  const boxes = [];
  if (damage) await damage();
  for (const step of steps) {
    const k = await p.eval(() => window.__bench.samples.length);
    await step();
    await p.waitSample(k);
    if (damage) {
      await new Promise((ok) => setTimeout(ok, SETTLE_MS));
      boxes.push(boundingBox(await damage()));
    }
  }
  const { samples, phases } = await p.eval(() => {
    window.__bench.types = [];
    return { samples: window.__bench.samples.slice(), phases: window.__bench.phases.splice(0) };
  });
  if (damage) phases.forEach((x, i) => (x.box = boxes[i]));
  samples.phases = phases;
  return samples;
}

/** The canvas's corner in the viewport with the editor's zoom and pan, and the selection's size. */
export const view = (p) => p.eval(() => window.__bench.view());
/** The viewport point of a page point under a view. */
export const toScreen = (v, pt) => ({ x: v.left + v.pan.x + pt.x * v.zoom, y: v.top + v.pan.y + pt.y * v.zoom });
export const range = (n, f) => Array.from({ length: n }, (_, k) => f(k));

/**
 * Presses at `from`, moves by (dx, dy) screen pixels in `moves` sampled steps, releases (sampled
 * apart). The drags step by a grid square (16) across, so that every move changes the snapped place.
 */
export async function dragSampled(p, from, dx, dy, moves, options = {}) {
  await p.move(from.x, from.y);
  await p.down();
  const samples = await sampled(
    p,
    ["pointermove"],
    range(moves, (k) => () => p.move(from.x + (dx * (k + 1)) / moves, from.y + (dy * (k + 1)) / moves)),
    options,
  );
  const release = await sampled(p, ["pointerup"], [() => p.up()]);
  return { samples, phases: samples.phases, first: samples[0], release: release[0] };
}
