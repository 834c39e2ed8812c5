// Pages of long one-line labels in the application window: what a page of 10
// or 50 shapes, each holding one line of 200, 500, 1,000 or 1,001 characters
// (short words), costs to open, to start a drag, to release it and to undo
// it, at 100% zoom and at View › Fit, against the same page with labels of
// 20 characters, and against other builds of the application run the same
// way in the same run (--builds).
//
// Per page, in a fresh application window on a screen of its own: the file is opened as one handed to
// the application ("open", to the first frame showing its first shape); the
// shape nearest the middle of the view is dragged by a few grid squares ("move", the first pointer
// move to the end of its frame; "release", the release to the end of its
// frame); Ctrl+Z ("undo", to the end of its frame). Then View › Fit ("fit",
// from the menu command to the end of its frame), and the drag, release and
// undo again at that zoom. Every label starts with a tag of its own, so that
// no cache of the engine answers for an earlier page.
//
// Measured in the window (Xvfb, a shared 8-core machine), median of 3, in ms, as
// this build / the build that drew lines of up to 1,000 characters whole /
// a2412a0 (runs past 128 characters, near the view only, in the chunks' layers):
//   page        zoom         open             move            release              undo
//   10 ×    20  100%     85/   79/   78     22/   32/   33     13/   11/   14      7/    8/    8
//   10 ×    20  Fit      25/   26/   29     22/   18/   21     10/   12/   11      7/    7/    7
//   10 ×   200  100%    130/  131/   86     35/   89/   65     12/   75/   46     10/   17/   19
//   10 ×   200  Fit      21/   28/  100     22/   66/   51     11/   58/   34     11/   20/   13
//   10 ×   500  100%    125/  447/  101     37/  243/   47     10/  211/   37     11/   67/   17
//   10 ×   500  Fit      31/   24/  615     24/  242/   86     17/  274/   44     17/   54/   16
//   10 × 1,000  100%    106/ 1357/   85     36/  754/   31      6/  706/   15     13/  147/   13
//   10 × 1,000  Fit      36/   29/  193     28/  622/  115     17/  662/   69     26/  132/   21
//   10 × 1,001  100%     76/  112/   99     36/   32/   25      7/   18/   19     11/   13/   16
//   10 × 1,001  Fit      28/  143/  193     40/  116/  114     27/   75/   88     23/   16/   15
//   50 ×    20  100%     82/   95/   87     36/   37/   29     17/   15/   14      8/    7/    7
//   50 ×    20  Fit      64/   60/   53     25/   25/   15     26/   31/   18      8/    7/    7
//   50 ×   200  100%    160/  250/  110     39/  132/   78     14/   99/   52     12/   24/   16
//   50 ×   200  Fit     173/  365/  168     14/  284/  128     14/  210/   99     12/   16/   17
//   50 ×   500  100%    156/  554/  113     47/  432/   65     11/  366/   39     12/   47/   18
//   50 ×   500  Fit     237/ 1124/  860     13/  888/  197     19/  782/  197     18/   53/   28
//   50 × 1,000  100%    136/ 2301/  103     37/ 1368/   31      8/ 1661/   18     12/  131/   13
//   50 × 1,000  Fit     327/ 4691/  825     35/ 3265/  407     33/ 3266/  565     28/  142/   65
//   50 × 1,001  100%    107/  131/  116     41/   32/   35      8/   17/   16     14/   14/   11
//   50 × 1,001  Fit     479/  586/  499     32/  498/  392     26/  514/  427     30/   63/   58
// Fit of 10 × 1,001 characters against 10 × 20: 1.1× here, 5.5× and 6.7× in the two others.
//
// Usage: make build (and the other builds), then
//   node bench/long-line-pages.mjs [--builds this=build/native/src/TQ-Orvane,ref=../ref/build/native/src/TQ-Orvane]
//                                  [--counts 10,50] [--lengths 20,200,500,1000,1001] [--runs 1]
import { execSync } from "node:child_process";
import { dirname, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { startWindow } from "./drive-window.mjs";
import { dragSampled, sampled, toScreen, view } from "./frame-steps.mjs";
import { documentFileBytes } from "../tests/e2e/grid-drawing.mjs";
import { documentOf, shapeRecord } from "../tests/e2e/harness.mjs";

const root = resolve(dirname(fileURLToPath(import.meta.url)), "..");
const arg = (name, fallback) => {
  const i = process.argv.indexOf(name);
  return i > 0 ? process.argv[i + 1] : fallback;
};
const BUILDS = arg("--builds", "this=build/native/src/TQ-Orvane")
  .split(",")
  .map((b) => {
    const [name, path] = b.split("=");
    return { name, path: resolve(root, path) };
  });
const COUNTS = arg("--counts", "10,50").split(",").map(Number);
const LENGTHS = arg("--lengths", "20,200,500,1000,1001").split(",").map(Number);
const RUNS = Number(arg("--runs", "1"));
const VIEWPORT = { width: 1600, height: 1000 };

const WORDS = "lorem ipsum dolor sit amet consectetur adipiscing elit ";
let serial = 0;
/** A label of `n` characters of short words, starting with a tag of its own. */
function label(n) {
  const tag = "t" + (serial++).toString(36) + " ";
  return (tag + WORDS.repeat(Math.ceil(n / WORDS.length))).slice(0, n);
}

/** `count` shapes one above the other, each wide enough for its label of `length` characters on one line. */
function labelsDocument(count, length) {
  const w = Math.max(140, length * 10 + 40);
  const objects = [];
  for (let i = 0; i < count; i++) objects.push(shapeRecord(`l${serial}_${i}`, 40, 40 + i * 80, w, 48, { text: label(length) }));
  return { doc: documentOf(objects, { width: w + 80, height: count * 80 + 80 }), firstId: objects[0].id, w };
}

/** Drags the shape nearest the middle of the view (`w` wide, at x 40; rows 80 apart) by a point of it in view, releases, undoes. */
async function dragReleaseUndo(p, w, count) {
  const v = await view(p);
  const middle = (v.width / 2 - v.pan.x) / v.zoom;
  const row = Math.min(count - 1, Math.max(0, Math.round(((v.height / 2 - v.pan.y) / v.zoom - 64) / 80)));
  const from = toScreen(v, { x: Math.min(Math.max(middle, 60), 40 + w - 20), y: 64 + row * 80 });
  const d = await dragSampled(p, from, 64, 32, 4);
  const [undo] = await sampled(p, ["keydown"], [() => p.key("Control+z")]);
  return { move: d.first, release: d.release, undo };
}

/** Runs View › Fit from the menu, timed from the command to the end of the first frame that leaves nothing to draw. */
function fit(p) {
  return p.eval(async () => {
    const frameEnd = () => new Promise((ok) => requestAnimationFrame(() => setTimeout(ok, 0)));
    const view = () => JSON.stringify([window.__tqTest.state().zoom, window.__tqTest.state().pan]);
    const before = view();
    let changed = false;
    const seen = new MutationObserver(() => (changed = true));
    seen.observe(document, { subtree: true, childList: true, attributes: true, characterData: true });
    const t0 = performance.now();
    window.__tqTest.menu("view-zoom-fit");
    while ((view() === before || !changed) && performance.now() - t0 < 10_000) await frameEnd();
    // Frames until one ends with no change to the page left to draw (the last one draws nothing).
    do {
      changed = false;
      await frameEnd();
    } while (changed);
    seen.disconnect();
    return performance.now() - t0;
  });
}

async function measurePage(p, count, length) {
  if (process.env.BENCH_TRACE) console.error(`page ${count} × ${length}`);
  const { doc, firstId, w } = labelsDocument(count, length);
  await p.eval(() => window.__tqTest.menu("view-zoom-0"));
  const trace = (m) => process.env.BENCH_TRACE && console.error(`  ${m}`);
  const open = await p.open(documentFileBytes(doc), `labels-${count}-${length}-${serial}.tqorvane`, `[data-shape-id="${firstId}"]`);
  await p.eval(() => window.__tqTest.menu("view-zoom-0"));
  await new Promise((ok) => setTimeout(ok, 300));
  trace(`open ${open}`);
  const actual = await dragReleaseUndo(p, w, count);
  trace(`drag ${JSON.stringify(actual)}`);
  const fitMs = await fit(p);
  await new Promise((ok) => setTimeout(ok, 300));
  trace(`fit ${fitMs}`);
  const fitted = await dragReleaseUndo(p, w, count);
  return { actual: { open, ...actual }, fitted: { open: fitMs, ...fitted } };
}

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
/** A page measured in more than this has stalled. */
const PAGE_TIMEOUT_MS = 90_000;
const withTimeout = (promise, ms) =>
  // The race takes the stalled measurement's later failure (once its window is closed) as handled.
  Promise.race([promise, new Promise((_, fail) => setTimeout(() => fail(new Error(`no answer within ${ms / 1000} s`)), ms).unref())]);
const f = (x) => (Number.isFinite(x) ? Math.round(x).toString() : "-");

console.log(`uptime: ${execSync("uptime").toString().trim()}`);
console.log(`ms to the end of the frame, median of ${RUNS}; "open" at Fit is View › Fit itself`);
const results = new Map();
for (const build of BUILDS) {
  process.env.TQ_APP = build.path;
  for (const count of COUNTS) {
    for (const length of LENGTHS) {
      const runs = [];
      for (let r = 0; r < RUNS; r++) {
        // Each page in a fresh application on a fresh screen and bus: an application still closing
        // would otherwise hold the bus name that the next one asks for.
        // A page that stalls (the window now and then never shows an opened file) is tried again.
        for (let attempt = 1; ; attempt++) {
          const target = await startWindow({ root, viewport: VIEWPORT });
          try {
            const p = await target.openPage();
            try {
              runs.push(await withTimeout(measurePage(p, count, length), PAGE_TIMEOUT_MS));
              break;
            } finally {
              await p.close();
            }
          } catch (e) {
            console.error(`${build.name}, ${count} × ${length}: ${e.message}${attempt < 3 ? ", trying again" : ""}`);
            if (attempt >= 3) {
              runs.push(null);
              break;
            }
          } finally {
            await target.stop();
          }
        }
      }
      for (const zoom of ["actual", "fitted"]) {
        const row = {};
        for (const k of ["open", "move", "release", "undo"]) row[k] = median(runs.map((x) => x?.[zoom][k] ?? NaN));
        results.set(`${build.name}|${count}|${length}|${zoom}`, row);
      }
    }
  }
}

const FIGS = ["open", "move", "release", "undo"];
console.log(`\n${"page".padEnd(22)} ${"zoom".padEnd(5)} ${BUILDS.map((b) => FIGS.map((k) => `${b.name} ${k}`.padStart(14)).join("")).join("  ")}`);
for (const count of COUNTS) {
  for (const length of LENGTHS) {
    for (const zoom of ["actual", "fitted"]) {
      const cells = BUILDS.map((b) => {
        const r = results.get(`${b.name}|${count}|${length}|${zoom}`);
        return FIGS.map((k) => f(r?.[k]).padStart(14)).join("");
      });
      console.log(`${`${count} × ${length.toLocaleString("en")} chars`.padEnd(22)} ${(zoom === "actual" ? "100%" : "Fit").padEnd(5)} ${cells.join("  ")}`);
    }
  }
}

// The targets: the first build against the better of the others, figure by figure; Fit of 10 long labels against 20 characters.
if (BUILDS.length > 1) {
  const [mine, ...others] = BUILDS;
  let worst = { ratio: 0 };
  for (const count of COUNTS) {
    for (const length of LENGTHS) {
      for (const zoom of ["actual", "fitted"]) {
        for (const k of FIGS) {
          const m = results.get(`${mine.name}|${count}|${length}|${zoom}`)?.[k];
          const best = Math.min(...others.map((b) => results.get(`${b.name}|${count}|${length}|${zoom}`)?.[k] ?? Infinity));
          const ratio = m / best;
          if (ratio > worst.ratio) worst = { ratio, at: `${count} × ${length} ${zoom === "actual" ? "100%" : "Fit"} ${k}` };
        }
      }
    }
  }
  console.log(`\n${mine.name} against the better of ${others.map((b) => b.name).join(", ")}: worst ratio ${worst.ratio.toFixed(2)} (${worst.at}), target ≤ 1.5`);
}
if (COUNTS.includes(10) && LENGTHS.includes(20) && LENGTHS.includes(1001)) {
  for (const b of BUILDS) {
    const long = results.get(`${b.name}|10|1001|fitted`).open;
    const short = results.get(`${b.name}|10|20|fitted`).open;
    console.log(`${b.name}: Fit of 10 × 1,001 characters ${f(long)} ms against 10 × 20 characters ${f(short)} ms: ${(long / short).toFixed(1)}×, target ≤ 5×`);
  }
}
console.log(`\nuptime: ${execSync("uptime").toString().trim()}`);
