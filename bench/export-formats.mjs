// Export benchmark in headless Chromium: a page of 5,000 shapes and 5,000
// connectors (shapes 80 by 40 in rows of 80, as in editor-frames.mjs; the
// frame is 8,032 by 3,812 units, so the PNG is 16,064 by 7,624 pixels) is
// exported as SVG, PNG and PDF through the File menu's export in the plain
// page, which downloads. Each figure is the median wall time from the menu
// choice to the download, over ROUNDS runs (default 3), with the file's size;
// the same on a page of 50 shapes and 50 connectors gives the reference.
//
// Usage: npx vite build && node bench/export-formats.mjs [--shapes N]
import { mkdtempSync, rmSync, statSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { connectorRecord, documentOf, shapeRecord, startStaticServer } from "../tests/e2e/harness.mjs";
import { launchBenchChromium } from "./drive-chromium.mjs";

const root = resolve(dirname(fileURLToPath(import.meta.url)), "..");
const argN = process.argv.indexOf("--shapes");
const N = argN > 0 ? Number(process.argv[argN + 1]) : 5000;
const ROUNDS = Number(process.env.ROUNDS ?? 3);
const COLS = 80;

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

const median = (v) => [...v].sort((a, b) => a - b)[v.length >> 1];

async function exportOnce(page, format, dir) {
  const t0 = performance.now();
  const [download] = await Promise.all([
    page.waitForEvent("download", { timeout: 600_000 }),
    page.evaluate((id) => window.__tqTest.menu(id), `file-export-${format}`),
  ]);
  const ms = performance.now() - t0;
  const file = join(dir, download.suggestedFilename());
  await download.saveAs(file);
  return { ms, bytes: statSync(file).size };
}

async function measure(page, n, dir) {
  await page.evaluate((d) => window.__tqTest.load(d), generate(n));
  const out = {};
  for (const format of ["svg", "png", "pdf"]) {
    const runs = [];
    for (let r = 0; r < ROUNDS; r++) runs.push(await exportOnce(page, format, dir));
    out[format] = { ms: median(runs.map((x) => x.ms)), bytes: runs[0].bytes };
  }
  return out;
}

const server = await startStaticServer(join(root, "build/ui"));
const home = mkdtempSync(join(tmpdir(), "tq-bench-"));
const browser = await launchBenchChromium(home);
try {
  const context = await browser.newContext({ acceptDownloads: true });
  const page = await context.newPage();
  page.on("pageerror", (e) => console.error("page error:", e.message));
  await page.goto(server.url + "?tqtest=1");
  await page.waitForSelector(".orvane-canvas");
  const ref = await measure(page, 50, home);
  const big = await measure(page, N, home);
  console.log(`export: ${N} shapes + ${N} connectors against 50 + 50, median of ${ROUNDS} runs, menu choice to download`);
  for (const f of ["svg", "png", "pdf"]) {
    console.log(
      `  ${f.toUpperCase()}  ${big[f].ms.toFixed(0).padStart(7)} ms  ${(big[f].bytes / 1e6).toFixed(2).padStart(7)} MB` +
        `   (reference ${ref[f].ms.toFixed(0)} ms, ${(ref[f].bytes / 1e3).toFixed(0)} kB; ${(big[f].ms / ref[f].ms).toFixed(1)} x)`,
    );
  }
} finally {
  await browser.close();
  await server.close();
  rmSync(home, { recursive: true, force: true });
}
