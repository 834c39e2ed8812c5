// Export benchmark, in headless Chromium (the plain page, where exports
// download) and in the real application window (WebKitGTK; the test host,
// whose save dialogs are answered with a path in a scratch folder). A page of
// 5,000 shapes and 5,000 connectors (shapes 80 by 40 in rows of 80, as in
// editor-frames.mjs; the frame is 8,032 by 3,812 units, so the PNG is 16,064
// by 7,624 pixels) is exported as SVG, PNG and PDF through the File menu's
// export, the formats taking turns in each round. Each figure is the median,
// over ROUNDS rounds (default 3), of the time from the menu choice to the
// status line's "Exported" (in the window this includes the answered save
// dialog and the write), with:
//   - the ratio to the PNG export of the same page in the same run (goal: the
//     PDF at most 1.3 times the PNG);
//   - the frames the page drew meanwhile and the longest time without one;
//   - whether the status line showed progress before its final message;
//   - the file's size.
// A page of 50 shapes and 50 connectors is measured alongside as the reference.
//
// Then the longest stall of large exports, as a timer of 50 ms in the page
// sees it (the longest time between two of its callbacks, from the menu
// choice to the final status; for Print, over the 6 s after the choice, its
// dialog cancelled), against a reference build of the page (another
// checkout's build, --reference-root; in the window, its test host,
// --reference-host) in the same run:
//   - PNG and PDF of 25,000 objects (12,500 shapes 48 by 24 in rows of 100 and
//     12,500 connectors on a page of 6,000 by 4,000: about 12,040 by 8,000 pixels);
//   - PNG and PDF of a page of 8,150 by 8,150 holding 50 shapes (16,300 by 16,300 pixels);
//   - Print of the 25,000 objects (the window only).
// Goal: no stall over about 100 ms. Measured in the window (WebKitGTK, Xvfb,
// a shared 8-core machine), this build against the build before the exports
// were drawn in bands (the reference, same run), in ms:
//   PNG of 25,000 objects          144-328   against  5,791-6,370
//   PDF of 25,000 objects          118-332   against  2,038-2,230
//   Print of 25,000 objects            222   against    593-845
//   PNG of an 8,150 x 8,150 page   272-346   against 14,039-14,441
//   PDF of an 8,150 x 8,150 page     82-97   against  1,103-1,174
// Then each band was read back in parts of about a million pixels, and the
// drawing's text joined and cut into runs between pauses (a page of 25,000
// objects makes about 8 MB of text: joining it took 30-50 ms, cutting it
// 20-30 ms, reading a band 20-60 ms and its 16 MB array set off collections).
// This build against the one before it, three runs each, in ms (the machine
// busy with other work, so single figures vary by a factor of two):
//                                  window                   headless Chromium
//   PNG of 25,000 objects          82-113 against  99-269   102-136 against 172
//   PDF of 25,000 objects         225-328 against 113-331   124-134 against 214
//   Print of 25,000 objects       334-434 against 275-472         -
//   PNG of an 8,150 x 8,150 page  119-323 against 231-354    97-610 against 562
//   PDF of an 8,150 x 8,150 page    57-71 against   79-85    90-442 against 299
// The stalls left were not in the export's own steps, which each took under
// about 70 ms between pauses, but in the web view's work between them. Traced
// with marks around each step, the engine's GC log and samples of the web
// process: Print rewrote the style element of its page rule, and WebKit
// restyled and laid out the whole editor again (its text shaped anew), 200 to
// 400 ms; the images an export drew its page from, a document each (about 170
// for 25,000 objects), WebKit freed all at once, it appears when the page
// next finished a load: at the start of the next export, 150 to 300 ms (the
// large PNG's and the PDF's stalls, after an export of 25,000 objects); and
// the text's join, its split into lines and the PDF writer's loading ran on
// into the steps after them. Now the page rules stay fixed (a named page turns the paper), the
// images are let go of 8 at a time, each group followed by a small load, the
// PDF file is written in a worker, which loads the PDF library there (loading
// it on the page took 70 to 100 ms), and those steps end in a pause. This
// build against the one before it (the reference, same run), three runs in
// the window, two in Chromium, in ms:
//                                  window                   headless Chromium
//   PNG of 25,000 objects          80-87 against  84-96     115-116 against 116-118
//   PDF of 25,000 objects          81-94 against 320-411    119-128 against 178-212
//   Print of 25,000 objects        70-80 against 410-504          -
//   PNG of an 8,150 x 8,150 page 105-110 against 127-370    472-501 against 307-339
//   PDF of an 8,150 x 8,150 page   70-75 against  65-77      86-96 against  80-88
// What is left in the window is the engine's own: a wait of 100 to 130 ms at
// times in a large export, with no page code running, in which WebKit
// measures its process's memory (WTF::memoryFootprint reads /proc/self/smaps,
// which walks every page the process holds). Chromium, not traced here, shows
// single stalls of 100 to 500 ms in the large page's exports in both builds,
// varying from run to run.
//
// Usage: npx vite build (and, for the window, the native build with its tests), then
//   node bench/export-formats.mjs [--target chromium|window|all[,...]] [--shapes 5000]
//        [--measure formats,stalls] [--reference-root DIR] [--reference-host PATH]
// The window target starts its own Xvfb screen and D-Bus session; TQ_TEST_HOST
// names another test host than build/native/tests/desktop/tq_test_host. A
// reference test host for the window is a native build of the same source
// with the reference page embedded (cmake -DTQ_UI_DIST=<its build/ui>).
import { existsSync, mkdtempSync, rmSync, statSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { connectorRecord, documentOf, shapeRecord } from "../tests/e2e/harness.mjs";
import { startChromium } from "./drive-chromium.mjs";
import { startWindow } from "./drive-window.mjs";

const root = resolve(dirname(fileURLToPath(import.meta.url)), "..");
const arg = (name, fallback) => {
  const i = process.argv.indexOf(name);
  return i > 0 ? process.argv[i + 1] : fallback;
};
const TARGETS = arg("--target", "all")
  .split(",")
  .flatMap((t) => (t === "all" ? ["chromium", "window"] : [t]));
const N = Number(arg("--shapes", "5000"));
const ROUNDS = Number(process.env.ROUNDS ?? 3);
const REFERENCE = 50;
const FORMATS = ["svg", "png", "pdf"];
const COLS = 80;
const VIEWPORT = { width: 1600, height: 1000 };
const PDF_GOAL = 1.3;
const MEASURES = arg("--measure", "formats,stalls").split(",");
const REFERENCE_ROOT = arg("--reference-root", null);
const REFERENCE_HOST = arg("--reference-host", null);
const STALL_GOAL = 100;

/** n shapes in rows of 80 and n connectors, each joining a shape to the next; kinds mixed; some labels. */
function generate(n) {
  const objects = [];
  for (let i = 0; i < n; i++) objects.push(shapeRecord(`s_${i}`, (i % COLS) * 100, Math.floor(i / COLS) * 60, 80, 40, { text: `Shape ${i}` }));
  const kinds = ["elbow", "straight", "curve"];
  for (let i = 0; i < n; i++) {
    objects.push({ ...connectorRecord(`c_${i}`, `s_${i}`, `s_${(i + 1) % n}`, kinds[i % 3]), label: i % 5 === 0 ? `link ${i}` : "" });
  }
  return documentOf(objects, { width: COLS * 100, height: Math.ceil(n / COLS) * 60 });
}

/** 12,500 shapes 48 by 24 in rows of 100 and 12,500 connectors, on a page of 6,000 by 4,000. */
function manyObjects() {
  const n = 12500;
  const objects = [];
  for (let i = 0; i < n; i++) objects.push(shapeRecord(`s_${i}`, (i % 100) * 60, Math.floor(i / 100) * 32, 48, 24, { text: `S${i}` }));
  for (let i = 0; i < n; i++) objects.push({ ...connectorRecord(`c_${i}`, `s_${i}`, `s_${(i + 1) % n}`, "straight"), label: i % 10 === 0 ? `${i}` : "" });
  return documentOf(objects, { width: 6000, height: 4000 });
}

/** A page of 8,150 by 8,150 with 50 shapes spread over it. */
function largePage() {
  const objects = [];
  for (let i = 0; i < 50; i++) objects.push(shapeRecord(`s_${i}`, (i % 7) * 1100 + 100, Math.floor(i / 7) * 1100 + 100, 200, 100, { text: `Shape ${i}` }));
  return documentOf(objects, { width: 8150, height: 8150 });
}

const STALL_CASES = [
  { name: "PNG of 25,000 objects", doc: "many", item: "file-export-png" },
  { name: "PDF of 25,000 objects", doc: "many", item: "file-export-pdf" },
  { name: "Print of 25,000 objects", doc: "many", item: "file-print", windowOnly: true },
  { name: "PNG of an 8,150 x 8,150 page", doc: "large", item: "file-export-png" },
  { name: "PDF of an 8,150 x 8,150 page", doc: "large", item: "file-export-pdf" },
];
const PRINT_WATCH_MS = 6000;

/**
 * Installed in the page: chooses a menu item and records the longest time
 * between two callbacks of a 50 ms timer until the status line's final
 * message (or, with `forMs`, for that long), and the status texts shown.
 */
function installStallProbe() {
  if (window.__stallBench) return;
  const x = { result: null };
  window.__stallBench = x;
  x.start = (id, forMs) => {
    const status = document.querySelector(".status-copy");
    const before = status.textContent;
    const texts = [];
    const t0 = performance.now();
    let last = t0;
    let longest = 0;
    x.result = null;
    const finish = () => {
      clearInterval(timer);
      watch.disconnect();
      const end = performance.now();
      x.result = { ms: end - t0, longest: Math.max(longest, end - last), texts };
    };
    const timer = setInterval(() => {
      const now = performance.now();
      longest = Math.max(longest, now - last);
      last = now;
      if (forMs !== null && now - t0 >= forMs) finish();
    }, 50);
    const watch = new MutationObserver(() => {
      const text = status.textContent;
      if (texts.at(-1) !== text) texts.push(text);
      if (forMs === null && text !== before && /^(Exported |Could not)/.test(text)) finish();
    });
    watch.observe(status, { childList: true, characterData: true, subtree: true });
    window.__tqTest.menu(id);
  };
}

/** The longest stall of each case that runs in this target, in the order of the cases. */
async function measureStalls(page, windowTarget) {
  await page.eval(installStallProbe);
  const docs = { many: manyObjects(), large: largePage() };
  let loaded = null;
  const out = [];
  for (const c of STALL_CASES) {
    if (c.windowOnly && !windowTarget) continue;
    if (loaded !== c.doc) {
      await page.eval((d) => window.__tqTest.load(d), docs[c.doc]);
      loaded = c.doc;
      await sleep(1000);
    }
    await page.eval(([id, forMs]) => window.__stallBench.start(id, forMs), [c.item, c.windowOnly ? PRINT_WATCH_MS : null]);
    for (;;) {
      const r = await page.eval(() => window.__stallBench.result);
      if (r) {
        out.push({ name: c.name, ...r, progress: r.texts.filter((t) => t.startsWith("Exporting ")).length });
        break;
      }
      await sleep(200);
    }
  }
  return out;
}

/** The save dialog's answers of the stall cases, in order: a path for each export, a cancel for Print. */
const stallAnswers = (out, tag) =>
  STALL_CASES.map((c, i) => (c.windowOnly ? "cancel" : `save ${out}/${tag}-stall-${i}.${c.item.slice(-3)}`));

/**
 * Installed in the page: starts an export by its menu item and records, up to
 * the status line's final message, the frames drawn, the longest time
 * without one, the status texts shown, and (in the plain page) the size of
 * the download.
 */
function installExportProbe() {
  if (window.__exportBench) return;
  const x = { result: null, size: null };
  window.__exportBench = x;
  const objectUrl = URL.createObjectURL.bind(URL);
  URL.createObjectURL = (blob) => {
    if (["image/png", "image/svg+xml", "application/pdf"].includes(blob.type)) x.size = blob.size;
    return objectUrl(blob);
  };
  x.start = (id) => {
    const status = document.querySelector(".status-copy");
    // The line shows this text again when the progress ends. The formats take
    // turns, so the export's own final message is another text.
    const before = status.textContent;
    const texts = [];
    const t0 = performance.now();
    let frames = 0;
    let last = t0;
    let longest = 0;
    let done = false;
    x.result = null;
    x.size = null;
    const tick = (now) => {
      if (done) return;
      frames++;
      longest = Math.max(longest, now - last);
      last = now;
      requestAnimationFrame(tick);
    };
    requestAnimationFrame(tick);
    const watch = new MutationObserver(() => {
      const text = status.textContent;
      if (texts.at(-1) !== text) texts.push(text);
      if (text !== before && /^(Exported |Could not)/.test(text)) {
        done = true;
        watch.disconnect();
        const end = performance.now();
        x.result = { ms: end - t0, frames, longest: Math.max(longest, end - last), texts, size: x.size };
      }
    });
    watch.observe(status, { childList: true, characterData: true, subtree: true });
    window.__tqTest.menu(id);
  };
}

const sleep = (ms) => new Promise((ok) => setTimeout(ok, ms));
const median = (v) => [...v].sort((a, b) => a - b)[v.length >> 1];

async function exportOnce(page, format) {
  await page.eval((id) => window.__exportBench.start(id), `file-export-${format}`);
  for (;;) {
    const r = await page.eval(() => window.__exportBench.result);
    if (r) {
      if (!r.texts.at(-1).startsWith("Exported ")) throw new Error(`the ${format} export ended with ${JSON.stringify(r.texts.at(-1))}`);
      return r;
    }
    await sleep(100);
  }
}

/** Every format ROUNDS times, taking turns; per format the median time and frame figures. */
async function measure(page, n, sizeOf) {
  await page.eval((d) => window.__tqTest.load(d), generate(n));
  const runs = Object.fromEntries(FORMATS.map((f) => [f, []]));
  for (let r = 0; r < ROUNDS; r++) {
    for (const f of FORMATS) {
      const one = await exportOnce(page, f);
      runs[f].push({ ...one, size: one.size ?? sizeOf(f) });
    }
  }
  return Object.fromEntries(
    FORMATS.map((f) => [
      f,
      {
        ms: median(runs[f].map((x) => x.ms)),
        frames: median(runs[f].map((x) => x.frames)),
        longest: median(runs[f].map((x) => x.longest)),
        progress: runs[f].some((x) => x.texts.some((t) => t.startsWith("Exporting "))),
        size: runs[f][0].size,
      },
    ]),
  );
}

const TARGET_STARTS = {
  chromium: async () => {
    const target = await startChromium({ root, viewport: VIEWPORT });
    const reference = REFERENCE_ROOT
      ? async () => {
          await target.stop();
          return startChromium({ root: resolve(REFERENCE_ROOT), viewport: VIEWPORT });
        }
      : null;
    return { target, reference, sizeOf: () => null, cleanup: () => {} };
  },
  window: async () => {
    const host = process.env.TQ_TEST_HOST ?? join(root, "build/native/tests/desktop/tq_test_host");
    if (!existsSync(host)) throw new Error(`no test host at ${host}: build the native part first`);
    // The save dialogs are answered in order, one file per export.
    const out = mkdtempSync(join(tmpdir(), "tq-bench-exports-"));
    let k = 0;
    const lines = [];
    if (MEASURES.includes("formats")) for (const n of [REFERENCE, N]) for (let r = 0; r < ROUNDS; r++) for (const f of FORMATS) lines.push(`save ${out}/${n}-${r}.${f}`);
    if (MEASURES.includes("stalls")) lines.push(...stallAnswers(out, "this"), ...(REFERENCE_HOST ? stallAnswers(out, "reference") : []));
    writeFileSync(join(out, "answers"), lines.join("\n") + "\n");
    process.env.TQ_APP = host;
    process.env.TQ_TEST_DIALOGS = join(out, "answers");
    const target = await startWindow({ root, viewport: VIEWPORT });
    const files = lines.map((l) => l.slice(5));
    // The reference's window: its own test host, answered with the reference's lines.
    const reference = REFERENCE_HOST
      ? async () => {
          await target.stop();
          writeFileSync(join(out, "answers"), stallAnswers(out, "reference").join("\n") + "\n");
          process.env.TQ_APP = REFERENCE_HOST;
          return startWindow({ root, viewport: VIEWPORT });
        }
      : null;
    return { target, reference, sizeOf: () => statSync(files[k++]).size, cleanup: () => rmSync(out, { recursive: true, force: true }) };
  },
};

function report(name, ref, big) {
  console.log(`export in ${name}: ${N} shapes + ${N} connectors against ${REFERENCE} + ${REFERENCE}, median of ${ROUNDS} rounds, menu choice to "Exported"`);
  for (const f of FORMATS) {
    const b = big[f];
    const vsPng = b.ms / big.png.ms;
    const goal = f === "pdf" ? `  goal ≤ ${PDF_GOAL} x PNG: ${vsPng <= PDF_GOAL ? "met" : "NOT met"}` : "";
    console.log(
      `  ${f.toUpperCase()}  ${b.ms.toFixed(0).padStart(6)} ms = ${vsPng.toFixed(2)} x PNG${goal}\n` +
        `        ${(b.size / 1e6).toFixed(2)} MB; ${b.frames} frames drawn meanwhile, longest without one ${b.longest.toFixed(0)} ms;` +
        ` progress shown: ${b.progress ? "yes" : "no"}\n` +
        `        reference ${ref[f].ms.toFixed(0)} ms, ${(ref[f].size / 1e3).toFixed(0)} kB (${(b.ms / ref[f].ms).toFixed(1)} x)`,
    );
  }
}

function reportStalls(name, mine, theirs) {
  console.log(`longest stall in ${name} (a 50 ms timer in the page), this build${theirs ? " against the reference" : ""}; goal ≤ ${STALL_GOAL} ms`);
  for (const m of mine) {
    const t = theirs?.find((r) => r.name === m.name);
    const ref = t ? `   reference ${t.longest.toFixed(0).padStart(6)} ms (${(t.ms / 1000).toFixed(1)} s)` : "";
    const goal = m.longest <= STALL_GOAL ? "met" : "NOT met";
    console.log(`  ${m.name.padEnd(30)} ${m.longest.toFixed(0).padStart(6)} ms (${(m.ms / 1000).toFixed(1)} s, ${m.progress} progress texts) ${goal}${ref}`);
  }
}

/** Opens a page in the target, runs `work` on it, closes it. */
async function onPage(target, work) {
  const page = await target.openPage();
  try {
    return await work(page);
  } finally {
    await page.close();
  }
}

for (const name of TARGETS) {
  const start = TARGET_STARTS[name];
  if (!start) throw new Error(`unknown target ${name}`);
  const { target, reference, sizeOf, cleanup } = await start();
  let running = target;
  try {
    if (MEASURES.includes("formats")) {
      await onPage(target, async (page) => {
        await page.eval(installExportProbe);
        const ref = await measure(page, REFERENCE, sizeOf);
        const big = await measure(page, N, sizeOf);
        report(target.name, ref, big);
      });
    }
    if (MEASURES.includes("stalls")) {
      const mine = await onPage(target, (page) => measureStalls(page, name === "window"));
      let theirs = null;
      if (reference) {
        running = await reference();
        theirs = await onPage(running, (page) => measureStalls(page, name === "window"));
      }
      reportStalls(target.name, mine, theirs);
    }
  } finally {
    await running.stop();
    cleanup();
  }
}
