// Editor frame-time benchmark, in the real application window (WebKitGTK,
// driven through WebKitWebDriver on a screen of its own) and in headless
// Chromium (the plain web page).
//
// Each size is a fresh page that opens the grid drawing (tests/e2e/grid-drawing.mjs:
// N rectangles and N straight connectors) as a ".tqorvane" file through the
// page's own open path, then measures, per event, the main-thread time from
// the event to the end of the next frame (bench/frame-probe.mjs):
//   - load: from the file's bytes to the end of the first frame with shapes;
//   - one-shape drag and a rubber band started on an empty spot, per move;
//   - Ctrl+wheel zoom (out and back in) and wheel pan (down, right and back);
//   - Ctrl+A, and the press on one shape after it;
//   - the toolbar's automatic layouts of the whole page (top to bottom, left to
//     right, mind map), each undone after: from the click's release;
//   - whole-selection drag: Ctrl+A, Ctrl+G, then a member dragged, per move;
// and, after load, the JS heap (Chromium only: WebKit does not report it to
// the page) and the memory of the whole process tree (browser and its
// children, or the application with its web and network processes).
// A page of 50 + 50 is measured alongside as the reference for the ratios, and
// an empty page (no objects; the paper and grid of the large drawing) as the
// floor: what the browser alone takes for a rubber band, a zoom and a pan step.
// Pointer moves are sent one at a time, each after the previous one's frame.
//
// Usage: npx vite build (and, for the window, the native build), then
//   node bench/editor-frames.mjs [--target chromium|window|window-compositing|all[,...]]
//                                [--shapes 5000[,10000]] [--moves 40] [--presses 8]
//                                [--figures single,rubber,zoom,pan,selectAll,layout,whole] [--phases]
// e.g. node bench/editor-frames.mjs --target window --shapes 5000,10000
// --figures measures only the named figures (load and memory always); --phases
// prints, per figure, the median time of each part of the event's work: its
// handlers, the wait for the frame, the frame's callbacks with style and
// layout, and paint (with any later frames); in the window it also gives the
// median box that the X server saw repainted per event (X DAMAGE, built from
// bench/x-damage.c): a software-painting window pays for the box around
// everything that changed in a frame.
// The window target starts its own Xvfb screen and D-Bus session (no xvfb-run
// needed); TQ_APP names another application binary than build/native/src/TQ-Orvane.
// "window-compositing" runs the window with WebKit's compositing forced on.
import { execSync } from "node:child_process";
import { dirname, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { startChromium } from "./drive-chromium.mjs";
import { startWindow } from "./drive-window.mjs";
import { percentile } from "./frame-probe.mjs";
import { dragSampled as dragSteps, range, sampled as sampledSteps, toScreen, view } from "./frame-steps.mjs";
import { documentFileBytes, GRID, gridDocument, shapeCentre, shapeId } from "../tests/e2e/grid-drawing.mjs";

const root = resolve(dirname(fileURLToPath(import.meta.url)), "..");
const arg = (name, fallback) => {
  const i = process.argv.indexOf(name);
  return i > 0 ? process.argv[i + 1] : fallback;
};
const TARGETS = arg("--target", "chromium")
  .split(",")
  .flatMap((t) => (t === "all" ? ["window", "window-compositing", "chromium"] : [t]));
const SIZES = arg("--shapes", "5000").split(",").map(Number);
const MOVES = Number(arg("--moves", "40"));
const REFERENCE = 50;
const VIEWPORT = { width: 1600, height: 1000 };
/** Ctrl+A and the press after it, repeated: with 8, the p95 is the slowest of them. */
const PRESSES = Number(arg("--presses", "8"));
const ZOOM_STEPS = 17; // 1.08^17 ≈ 3.7: from 100 % nearly to the smallest zoom and back
const PAN_STEPS = 15;
const FIGURES = arg("--figures", "single,rubber,zoom,pan,selectAll,layout,whole").split(",");
const PHASES = process.argv.includes("--phases");

/** The goals of each figure, in ms: up to 5,000 shapes, and above. */
const GOALS = {
  single: [17, 17],
  rubber: [17, 17],
  whole: [33, 50],
  selectAll: [50, 100],
  pressAfter: [50, 100],
  layout: [500, 1000],
  load: [500, 1000],
  zoom: [17, 33],
  pan: [17, 33],
};

/** Samples with the repainted box of each event when --phases asks for it. */
const sampled = (p, types, steps) => sampledSteps(p, types, steps, { damage: PHASES ? p.damageSince : null });
const dragSampled = (p, from, dx, dy) => dragSteps(p, from, dx, dy, MOVES, { damage: PHASES ? p.damageSince : null });

/**
 * Measures the grid drawing of n shapes; with `empty`, a page of the same
 * size, paper and grid with no objects, on which only the figures that need
 * no object are taken (the rubber band, zoom and pan).
 */
async function measureSize(target, n, { empty = false } = {}) {
  const tag = String(n);
  const p = await target.openPage();
  p.damageSince = target.damageSince;
  const want = (key) => FIGURES.includes(key) && (!empty || ["rubber", "zoom", "pan"].includes(key));
  try {
    const out = { n, empty };
    const doc = gridDocument(n, tag);
    if (empty) doc.pages[0].layers[0].objects = [];
    const bytes = documentFileBytes(doc);
    const shown = empty ? `.page-paper[width="${doc.pages[0].width}"]` : `[data-shape-id="${shapeId(tag, 0)}"]`;
    out.load = { samples: [await p.open(bytes, `grid-${n}${empty ? "-empty" : ""}.tqorvane`, shown)] };
    await new Promise((ok) => setTimeout(ok, 1000));
    out.memory = await p.memory();
    out.compositing = p.compositing?.();

    // A shape a little inside the first view; on the small page, one of its single row.
    const pick = n > 2 * GRID.cols ? GRID.cols + 2 : 2;
    let v = await view(p);
    if (want("single")) {
      out.single = await dragSampled(p, toScreen(v, shapeCentre(pick)), 16 * MOVES, 8 * MOVES);
      await p.key("Control+z");
    }

    // A band from the empty gap below and right of the first shape, over a few shapes.
    v = await view(p);
    if (want("rubber")) {
      out.rubber = await dragSampled(p, toScreen(v, { x: GRID.w + 30, y: GRID.h + 25 }), 500, 300);
      out.rubber.size = (await view(p)).selected;
    }

    // Ctrl+wheel zoom out and back in about the middle of the stage, then wheel pan and back.
    v = await view(p);
    const mid = { x: v.left + v.width / 2, y: v.top + v.height / 2 };
    if (want("zoom")) {
      await p.holdCtrl(true);
      const zs = await sampled(
        p,
        ["wheel"],
        range(2 * ZOOM_STEPS, (k) => () => p.wheelAt(mid.x, mid.y, 0, k < ZOOM_STEPS ? 100 : -100)),
      );
      out.zoom = { samples: zs, phases: zs.phases };
      await p.holdCtrl(false);
    }
    const pans = [
      [0, 100],
      [100, 0],
      [0, -100],
      [-100, 0],
    ];
    if (want("pan")) {
      const ps = await sampled(
        p,
        ["wheel"],
        pans.flatMap(([dx, dy]) => range(PAN_STEPS, () => () => p.wheelAt(mid.x, mid.y, dx, dy))),
      );
      out.pan = { samples: ps, phases: ps.phases };
    }

    // Ctrl+A, then a press on one shape, which selects it alone; two shapes in turn, so
    // that two presses never make a double click (which would edit the shape's text).
    v = await view(p);
    out.selectAll = { samples: [], phases: [] };
    out.pressAfter = { samples: [], phases: [] };
    for (let k = 0; want("selectAll") && k < PRESSES; k++) {
      const a = await sampled(p, ["keydown"], [() => p.key("Control+a")]);
      out.selectAll.samples.push(...a);
      out.selectAll.phases.push(...a.phases);
      out.selectAll.size = (await view(p)).selected;
      const one = toScreen(v, shapeCentre(pick + (k % 2)));
      await p.move(one.x, one.y);
      const b = await sampled(p, ["pointerdown"], [() => p.down()]);
      out.pressAfter.samples.push(...b);
      out.pressAfter.phases.push(...b.phases);
      await p.up();
    }

    // The toolbar's layouts of the whole page (one shape is selected: that counts as none), each undone.
    if (want("layout")) {
      out.layout = { samples: [], phases: [] };
      for (const title of ["Auto-layout top to bottom", "Auto-layout left to right", "Auto-layout mind map"]) {
        const at = await p.eval((t) => {
          const r = document.querySelector(`.orvane-toolbar [title="${t}"]`).getBoundingClientRect();
          return { x: r.x + r.width / 2, y: r.y + r.height / 2 };
        }, title);
        await p.move(at.x, at.y);
        await p.down();
        const s = await sampled(p, ["pointerup"], [() => p.up()]);
        out.layout.samples.push(...s);
        out.layout.phases.push(...s.phases);
        await p.key("Control+z");
      }
    }

    // Everything grouped, then a member dragged.
    if (want("whole")) {
      await p.key("Control+a");
      await p.key("Control+g");
      v = await view(p);
      out.whole = await dragSampled(p, toScreen(v, shapeCentre(pick)), 16 * MOVES, 8 * MOVES);
      out.whole.size = (await view(p)).selected;
    }
    return out;
  } finally {
    await p.close();
  }
}

const f = (x, d = 1) => (Number.isFinite(x) ? x.toFixed(d) : "-");
const mb = (x) => (x === null || x === undefined ? "n/a" : `${(x / 1048576).toFixed(0)} MB`);

function printTable(targetName, ref, big, floor) {
  const g = big.n > 5000 ? 1 : 0;
  const compositing = big.compositing === undefined ? "" : `, compositing ${big.compositing ? "on" : "off"} in the web process`;
  console.log(`\n${targetName}: ${big.n} shapes + ${big.n} connectors (reference ${ref.n} + ${ref.n})${compositing}, ms of main thread per event`);
  console.log(`the floor is an empty page of the same size (paper and grid, no objects)`);
  console.log(
    `${"figure".padEnd(40)} ${"n".padStart(4)} ${"p50".padStart(7)} ${"p95".padStart(7)} ${"max".padStart(7)} ${"floor".padStart(6)} ${"ref p95".padStart(8)} ${"ratio".padStart(6)} ${"goal".padStart(6)}  notes`,
  );
  const row = (name, key, notes = "") => {
    if (!big[key] || !ref[key] || big[key].samples.length === 0) return;
    const b = big[key].samples;
    const r = ref[key].samples;
    const p95 = percentile(b, 95);
    const rp = percentile(r, 95);
    const goal = GOALS[key][g];
    const mark = p95 <= goal ? " ok" : " over";
    const fp = floor?.[key]?.samples.length ? f(percentile(floor[key].samples, 95)) : "-";
    console.log(
      `${name.padEnd(40)} ${String(b.length).padStart(4)} ${f(percentile(b, 50)).padStart(7)} ${f(p95).padStart(7)} ${f(Math.max(...b)).padStart(7)} ${fp.padStart(6)} ${f(rp).padStart(8)} ${f(p95 / rp).padStart(6)} ${`≤${goal}`.padStart(6)}${mark}  ${notes}`,
    );
    if (PHASES && big[key].phases?.length) {
      const med = (phases, part) => f(percentile(phases.map((x) => x[part]), 50));
      const box = (phases) => {
        const boxes = phases.map((x) => x.box).filter(Boolean);
        if (boxes.length === 0) return "";
        const areas = boxes.map((x) => x.w * x.h);
        const m = percentile(areas, 50);
        const at = boxes[areas.indexOf(m)];
        return `, repainted box ${at.w}×${at.h} (median ${f(m / 1e6, 2)} Mpx, p95 ${f(percentile(areas, 95) / 1e6, 2)})`;
      };
      const parts = (phases) => ["handlers", "wait", "layout", "paint", "frames"].map((k) => `${k} ${med(phases, k)}`).join(", ") + box(phases);
      console.log(`${"".padEnd(6)}median parts: ${parts(big[key].phases)}`);
      if (floor?.[key]?.phases?.length) console.log(`${"".padEnd(6)}empty page:   ${parts(floor[key].phases)}`);
      console.log(`${"".padEnd(6)}reference:    ${parts(ref[key].phases ?? [])}`);
    }
  };
  const drag = (x) => (x ? `first move ${f(x.first)}, release ${f(x.release)}` : "");
  row("load to first frame with shapes", "load");
  row("one-shape drag, per move", "single", drag(big.single));
  row(`rubber band from empty spot (${big.rubber?.size} picked)`, "rubber", drag(big.rubber));
  row(`whole-selection drag (${big.whole?.size} selected)`, "whole", drag(big.whole));
  row(`Ctrl+A (${big.selectAll?.size} selected)`, "selectAll");
  row("press on a shape after Ctrl+A", "pressAfter");
  row("automatic layout of the page (tb, lr, mind)", "layout");
  row("Ctrl+wheel zoom", "zoom");
  row("wheel pan", "pan");
  const m = big.memory;
  const byName = new Map();
  for (const part of m.tree?.parts ?? []) byName.set(part.name, (byName.get(part.name) ?? 0) + part.pss);
  console.log(
    `memory after load: JS heap ${mb(m.heap)} (reference ${mb(ref.memory.heap)}); process tree PSS ${mb(m.tree?.pss)}, RSS ${mb(m.tree?.rss)} ` +
      `(reference PSS ${mb(ref.memory.tree?.pss)}); PSS by process: ${[...byName].map(([k, x]) => `${k} ${mb(x)}`).join(", ")}`,
  );
}

const STARTERS = {
  chromium: () => startChromium({ root, viewport: VIEWPORT }),
  window: () => startWindow({ root, viewport: VIEWPORT, damage: PHASES }),
  "window-compositing": () => startWindow({ root, viewport: VIEWPORT, compositing: true, damage: PHASES }),
};

console.log(`uptime: ${execSync("uptime").toString().trim()}`);
console.log(`${MOVES} moves per drag, ${2 * ZOOM_STEPS} zoom and ${4 * PAN_STEPS} pan wheel events, ${PRESSES} Ctrl+A and presses`);
for (const name of TARGETS) {
  if (!STARTERS[name]) throw new Error(`unknown target ${name}`);
  const target = await STARTERS[name]();
  try {
    const ref = await measureSize(target, REFERENCE);
    for (const n of SIZES) {
      const floor = await measureSize(target, n, { empty: true });
      printTable(target.name, ref, await measureSize(target, n), floor);
    }
  } finally {
    await target.stop();
  }
}
console.log(`\nuptime: ${execSync("uptime").toString().trim()}`);
