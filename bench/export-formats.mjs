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
// Usage: npx vite build (and, for the window, the native build with its tests), then
//   node bench/export-formats.mjs [--target chromium|window|all[,...]] [--shapes 5000]
// The window target starts its own Xvfb screen and D-Bus session; TQ_TEST_HOST
// names another test host than build/native/tests/desktop/tq_test_host.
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
  chromium: async () => ({ target: await startChromium({ root, viewport: VIEWPORT }), sizeOf: () => null, cleanup: () => {} }),
  window: async () => {
    const host = process.env.TQ_TEST_HOST ?? join(root, "build/native/tests/desktop/tq_test_host");
    if (!existsSync(host)) throw new Error(`no test host at ${host}: build the native part first`);
    // The save dialogs are answered in order, one file per export.
    const out = mkdtempSync(join(tmpdir(), "tq-bench-exports-"));
    let k = 0;
    const lines = [];
    for (const n of [REFERENCE, N]) for (let r = 0; r < ROUNDS; r++) for (const f of FORMATS) lines.push(`save ${out}/${n}-${r}.${f}`);
    writeFileSync(join(out, "answers"), lines.join("\n") + "\n");
    process.env.TQ_APP = host;
    process.env.TQ_TEST_DIALOGS = join(out, "answers");
    const target = await startWindow({ root, viewport: VIEWPORT });
    const files = lines.map((l) => l.slice(5));
    return { target, sizeOf: () => statSync(files[k++]).size, cleanup: () => rmSync(out, { recursive: true, force: true }) };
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

for (const name of TARGETS) {
  const start = TARGET_STARTS[name];
  if (!start) throw new Error(`unknown target ${name}`);
  const { target, sizeOf, cleanup } = await start();
  try {
    const page = await target.openPage();
    try {
      await page.eval(installExportProbe);
      const ref = await measure(page, REFERENCE, sizeOf);
      const big = await measure(page, N, sizeOf);
      report(target.name, ref, big);
    } finally {
      await page.close();
    }
  } finally {
    await target.stop();
    cleanup();
  }
}
