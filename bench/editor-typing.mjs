// Keystroke benchmark of the in-place text editor, in headless Chromium (the
// plain web page) and in the real application window (WebKitGTK, driven
// through WebKitWebDriver on a screen of its own), beside a one-shape drag
// with the whole frame on the page.
//
// Each page is fresh and opens a drawing as a ".tqorvane" file through the
// page's own open path: an empty page (the paper and grid of the large drawing,
// no objects), then the grid drawing of N rectangles and N connectors
// (tests/e2e/grid-drawing.mjs). A click with the rectangle tool in the gap
// below the first shape draws a new shape, which opens its text editor, and
// letters are typed into it one at a time, each after the frame of the one
// before. Per key:
//   - script: the main-thread time in the key's event handlers (keydown,
//     keypress, beforeinput, input, keyup), each timed from a capturing
//     listener on the window, which runs first, to a bubbling one, which runs
//     last; what the page renders for the key within those handlers counts;
//   - key to frame: from the key's keydown to the end of the next frame that
//     shows its changes (bench/frame-probe.mjs).
// The first key of the text edit, which starts the edit's undo step, is shown
// apart. With the drawing, a one-shape drag is
// measured as well, per move (as in bench/editor-frames.mjs).
//
// Usage: npx vite build (and, for the window, the native build), then
//   node bench/editor-typing.mjs [--target chromium|window[,...]] [--shapes 5000] [--keys 40] [--moves 40]
import { execSync } from "node:child_process";
import { dirname, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { startChromium } from "./drive-chromium.mjs";
import { startWindow } from "./drive-window.mjs";
import { percentile } from "./frame-probe.mjs";
import { dragSampled, sampled, toScreen, view } from "./frame-steps.mjs";
import { documentFileBytes, GRID, gridDocument, shapeCentre, shapeId } from "../tests/e2e/grid-drawing.mjs";

const root = resolve(dirname(fileURLToPath(import.meta.url)), "..");
const arg = (name, fallback) => {
  const i = process.argv.indexOf(name);
  return i > 0 ? process.argv[i + 1] : fallback;
};
const TARGETS = arg("--target", "chromium").split(",");
const SIZES = arg("--shapes", "5000").split(",").map(Number);
const KEYS = Number(arg("--keys", "40"));
const MOVES = Number(arg("--moves", "40"));
const VIEWPORT = { width: 1600, height: 1000 };
/** Letters only: no key of them is a shortcut in a text field, and none needs Shift. */
const LETTERS = "thequickbrownfoxjumpsoverthelazydog";
/** One frame at 60 Hz, in ms. */
const FRAME = 1000 / 60;
const GOALS = { script: 2, drag: 17 };

/** Installs the script-time probe: per key, the time from the window's capturing listener to its bubbling one, summed over the key's events. */
function installScriptProbe() {
  const KEY_EVENTS = ["keydown", "keypress", "beforeinput", "input", "keyup"];
  const s = { on: false, keys: [], current: null, t0: 0 };
  window.__typing = s;
  for (const type of KEY_EVENTS) {
    window.addEventListener(
      type,
      () => {
        if (!s.on) return;
        if (type === "keydown") s.keys.push((s.current = { ms: 0 }));
        s.t0 = performance.now();
      },
      true,
    );
    window.addEventListener(type, () => {
      if (s.on && s.current) s.current.ms += performance.now() - s.t0;
    });
  }
}

/** Types `n` letters into the focused editor, one at a time, each after the previous one's frame: script time and key to frame per key. */
async function typeSampled(p, n) {
  await p.eval(() => {
    window.__typing.keys = [];
    window.__typing.on = true;
  });
  const frames = await sampled(
    p,
    ["keydown"],
    Array.from({ length: n }, (_, k) => () => p.typeKey(LETTERS[k % LETTERS.length])),
  );
  const script = await p.eval(() => {
    window.__typing.on = false;
    return window.__typing.keys.map((k) => k.ms);
  });
  return { script, frames: [...frames] };
}

/** Measures one page: the empty page of the drawing's size, or the drawing of n shapes and n connectors. */
async function measure(target, n, empty) {
  const p = await target.openPage();
  try {
    const tag = String(n);
    const doc = gridDocument(n, tag);
    if (empty) doc.pages[0].layers[0].objects = [];
    const shown = empty ? `.page-paper[width="${doc.pages[0].width}"]` : `[data-shape-id="${shapeId(tag, 0)}"]`;
    await p.open(documentFileBytes(doc), `typing-${n}${empty ? "-empty" : ""}.tqorvane`, shown);
    await new Promise((ok) => setTimeout(ok, 1000));
    await p.eval(installScriptProbe);

    // A new rectangle in the gap below and right of the first shape; its editor opens.
    await p.eval(() => window.__tqTest.menu("insert-rect"));
    let v = await view(p);
    const at = toScreen(v, { x: GRID.w + 20, y: GRID.h + 20 });
    await p.move(at.x, at.y);
    await p.down();
    await p.up();
    for (let i = 0; !(await p.eval(() => document.activeElement?.matches("textarea.shape-editor"))); i++) {
      if (i > 500) throw new Error("the text editor did not open");
      await new Promise((ok) => setTimeout(ok, 20));
    }
    const first = await typeSampled(p, 1);
    const keys = await typeSampled(p, KEYS);
    const out = { n, empty, first, keys };
    if (!empty) {
      // Leave the editor (Escape), then drag a shape a little inside the first view with the select tool.
      await p.typeKey("Escape");
      await p.eval(() => window.__tqTest.menu("edit-undo"));
      await p.eval(() => window.__tqTest.menu("edit-undo"));
      await p.typeKey("v");
      v = await view(p);
      out.drag = await dragSampled(p, toScreen(v, shapeCentre(GRID.cols + 2)), 16 * MOVES, 8 * MOVES, MOVES);
    }
    return out;
  } finally {
    await p.close();
  }
}

const f = (x, d = 1) => (Number.isFinite(x) ? x.toFixed(d) : "-");
const med = (xs) => percentile(xs, 50);

function printTable(name, floor, big) {
  console.log(`\n${name}: ${KEYS} keys typed into a new shape's text, one per frame; ms of main thread`);
  console.log(`${"figure".padEnd(44)} ${"p50".padStart(7)} ${"p95".padStart(7)} ${"max".padStart(7)}  goal`);
  const row = (label, xs, goal = "") => console.log(`${label.padEnd(44)} ${f(med(xs)).padStart(7)} ${f(percentile(xs, 95)).padStart(7)} ${f(Math.max(...xs)).padStart(7)}  ${goal}`);
  const verdict = (ok) => (ok ? "ok" : "over");
  for (const m of [floor, big]) {
    const label = m.empty ? "empty page" : `${m.n} shapes + ${m.n} connectors`;
    row(`script per key, ${label}`, m.keys.script, m.empty ? "" : `≤${GOALS.script} ${verdict(med(m.keys.script) <= GOALS.script)}`);
    row(`key to frame, ${label}`, m.keys.frames);
    console.log(`${"".padEnd(6)}first key of the edit: script ${f(m.first.script[0])}, key to frame ${f(m.first.frames[0])}`);
  }
  const gap = med(big.keys.frames) - med(floor.keys.frames);
  console.log(`key to frame at ${big.n} + ${big.n} against the empty page: ${f(gap >= 0 ? gap : 0)} ms later (median), goal within one frame (${f(FRAME)}) ${verdict(gap <= FRAME)}`);
  const d = big.drag;
  row(`one-shape drag with the frame, per move`, d.samples, `≤${GOALS.drag} ${verdict(med(d.samples) <= GOALS.drag)} (median)`);
  console.log(`${"".padEnd(6)}first move ${f(d.first)}, release ${f(d.release)}`);
}

const STARTERS = {
  chromium: () => startChromium({ root, viewport: VIEWPORT }),
  window: () => startWindow({ root, viewport: VIEWPORT }),
};

console.log(`uptime: ${execSync("uptime").toString().trim()}`);
for (const name of TARGETS) {
  if (!STARTERS[name]) throw new Error(`unknown target ${name}`);
  const target = await STARTERS[name]();
  try {
    for (const n of SIZES) printTable(target.name, await measure(target, n, true), await measure(target, n, false));
  } finally {
    await target.stop();
  }
}
console.log(`\nuptime: ${execSync("uptime").toString().trim()}`);
