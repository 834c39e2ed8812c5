// Editor frame-time benchmark in headless Chromium.
//
// Loads a generated page of 5,000 shapes and 5,000 connectors into the built
// editor (build/ui, through the page's test hook) and measures, for each
// pointer or wheel event, the main-thread time from the start of its handling
// to the end of the next frame's rendering (a task queued from the frame's
// animation callback runs after style, layout, paint and the hand-over to the
// compositor; rasterising happens on other threads and is not counted). Moves
// and wheel steps are dispatched with the frame, so a sample holds no wait for
// the next frame; a release is not, and its sample can hold up to one frame of
// waiting. The first move of a drag, which sets up the moving layers, is shown
// apart as well as within the percentiles. Scenarios: dragging
// one shape over 60 moves, dragging a 50-shape group, wheel zoom, and a rubber
// band over everything; then the JS heap after 80 recorded steps. The same
// scenarios on a page of 50 shapes and 50 connectors give the reference.
//
// Usage: npx vite build && node bench/editor-frames.mjs [--shapes N]
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";
import { connectorRecord, documentOf, shapeRecord, startStaticServer } from "../tests/e2e/harness.mjs";

const root = resolve(dirname(fileURLToPath(import.meta.url)), "..");
const argN = process.argv.indexOf("--shapes");
const N = argN > 0 ? Number(process.argv[argN + 1]) : 5000;
const COLS = 80;
const W = 80;
const H = 40;
const STEP_X = 100;
const STEP_Y = 60;
const MOVES = 60;

/** n shapes in rows of 80 and n connectors, each joining a shape to the next; kinds mixed. */
function generate(n) {
  const objects = [];
  for (let i = 0; i < n; i++) {
    objects.push(shapeRecord(`s_${i}`, (i % COLS) * STEP_X, Math.floor(i / COLS) * STEP_Y, W, H, { text: `Shape ${i}` }));
  }
  const kinds = ["elbow", "straight", "curve"];
  for (let i = 0; i < n; i++) objects.push(connectorRecord(`c_${i}`, `s_${i}`, `s_${(i + 1) % n}`, kinds[i % 3]));
  return documentOf(objects, { width: COLS * STEP_X, height: Math.ceil(n / COLS) * STEP_Y });
}

const INSTRUMENT = () => {
  const b = { samples: [], t0: null, on: false };
  window.__bench = b;
  const mark = () => {
    if (!b.on || b.t0 !== null) return;
    b.t0 = performance.now();
    requestAnimationFrame(() =>
      setTimeout(() => {
        b.samples.push(performance.now() - b.t0);
        b.t0 = null;
      }, 0),
    );
  };
  for (const t of ["pointermove", "pointerup", "wheel"]) window.addEventListener(t, mark, true);
};

const pct = (xs, p) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length ? s[Math.min(s.length - 1, Math.ceil((p / 100) * s.length) - 1)] : NaN;
};

async function measured(page, action) {
  const n = await page.evaluate(() => window.__bench.samples.length);
  await action();
  await page.waitForFunction((k) => window.__bench.samples.length > k && window.__bench.t0 === null, n, { timeout: 30000 });
}

async function collect(page, run) {
  await page.evaluate(() => {
    window.__bench.samples = [];
    window.__bench.on = true;
  });
  await run();
  return page.evaluate(() => {
    window.__bench.on = false;
    return window.__bench.samples.slice();
  });
}

async function screenOf(page, pt) {
  const box = await page.locator(".orvane-canvas").boundingBox();
  const s = await page.evaluate(() => {
    const st = window.__tqTest.state();
    return { zoom: st.zoom, pan: st.pan };
  });
  return { x: box.x + s.pan.x + pt.x * s.zoom, y: box.y + s.pan.y + pt.y * s.zoom };
}

const centre = (i) => ({ x: (i % COLS) * STEP_X + W / 2, y: Math.floor(i / COLS) * STEP_Y + H / 2 });

async function dragSamples(page, fromPage, dxScreen, dyScreen) {
  const from = await screenOf(page, fromPage);
  await page.mouse.move(from.x, from.y);
  await page.mouse.down();
  const samples = await collect(page, async () => {
    for (let k = 1; k <= MOVES; k++) {
      await measured(page, () => page.mouse.move(from.x + (dxScreen * k) / MOVES, from.y + (dyScreen * k) / MOVES));
    }
  });
  const release = await collect(page, () => measured(page, () => page.mouse.up()));
  return { samples, release: release[0], first: true };
}

async function scenarioSet(page, n, cdp) {
  await page.evaluate((d) => window.__tqTest.load(d), generate(n));
  await page.evaluate(() => window.__tqTest.menu("view-zoom-fit"));
  await page.waitForTimeout(300);
  const out = {};
  const mid = Math.min(n - 1, Math.floor(n / 2) + 7);

  out.single = await dragSamples(page, centre(mid), 120, 60);

  // A group of 50 neighbouring shapes (or all, on a small page), selected by a band, grouped, then dragged.
  const firstRow = Math.min(2, Math.floor((n - 1) / COLS));
  const start = firstRow * COLS + 10;
  const count = Math.min(50, n - start);
  const a = await screenOf(page, { x: (start % COLS) * STEP_X - 10, y: firstRow * STEP_Y - 10 });
  const b = await screenOf(page, centre(start + count - 1));
  await page.mouse.move(a.x, a.y);
  await page.mouse.down();
  await page.mouse.move(b.x, b.y, { steps: 4 });
  await page.mouse.up();
  const selected = await page.evaluate(() => window.__tqTest.state().selection.length);
  await page.keyboard.press("Control+g");
  out.group = { ...(await dragSamples(page, centre(start), 80, 120)), size: selected };

  // Wheel zoom in and out about the middle of the canvas.
  const box = await page.locator(".orvane-canvas").boundingBox();
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
  await page.keyboard.down("Control");
  out.wheel = {
    samples: await collect(page, async () => {
      for (let k = 0; k < MOVES; k++) await measured(page, () => page.mouse.wheel(0, k < MOVES / 2 ? -100 : 100));
    }),
  };
  await page.keyboard.up("Control");
  await page.evaluate(() => window.__tqTest.menu("view-zoom-fit"));
  await page.waitForTimeout(100);

  // A rubber band over everything, from an empty corner.
  const rows = Math.ceil(n / COLS);
  {
    const from = await screenOf(page, { x: -30, y: -30 });
    const to = await screenOf(page, { x: COLS * STEP_X, y: rows * STEP_Y });
    await page.mouse.move(from.x, from.y);
    await page.mouse.down();
    const samples = await collect(page, async () => {
      for (let k = 1; k <= MOVES; k++) {
        await measured(page, () => page.mouse.move(from.x + ((to.x - from.x) * k) / MOVES, from.y + ((to.y - from.y) * k) / MOVES));
      }
    });
    const release = await collect(page, () => measured(page, () => page.mouse.up()));
    const selectedAll = await page.evaluate(() => window.__tqTest.state().selection.length);
    out.rubber = { samples, release: release[0], size: selectedAll };
  }

  // Heap after 80 recorded steps: reload (history empty), then 80 one-step drags of different shapes.
  await page.evaluate((d) => window.__tqTest.load(d), generate(n));
  await page.evaluate(() => window.__tqTest.menu("view-zoom-fit"));
  await cdp.send("HeapProfiler.collectGarbage");
  const heap0 = (await cdp.send("Runtime.getHeapUsage")).usedSize;
  for (let k = 0; k < 80; k++) {
    const p = await screenOf(page, centre((k * 37) % n));
    await page.mouse.move(p.x, p.y);
    await page.mouse.down();
    await page.mouse.move(p.x + 6, p.y + 4, { steps: 2 });
    await page.mouse.up();
  }
  const canUndo = await page.evaluate(() => window.__tqTest.canUndo());
  await cdp.send("HeapProfiler.collectGarbage");
  const heap80 = (await cdp.send("Runtime.getHeapUsage")).usedSize;
  out.heap = { before: heap0, after: heap80, canUndo };
  return out;
}

const server = await startStaticServer(join(root, "build/ui"));
const home = mkdtempSync(join(tmpdir(), "tq-bench-"));
const browser = await chromium.launch({
  executablePath: process.env.TQ_CHROMIUM ?? "/usr/bin/chromium",
  headless: true,
  args: ["--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking", "--disable-component-update", "--disable-sync"],
  env: { ...process.env, HOME: home },
});
try {
  const context = await browser.newContext({ viewport: { width: 2200, height: 1100 } });
  const page = await context.newPage();
  page.on("pageerror", (e) => console.error("page error:", e.message));
  await page.goto(server.url + "?tqtest=1");
  await page.waitForSelector(".orvane-canvas");
  await page.evaluate(INSTRUMENT);
  const cdp = await context.newCDPSession(page);

  const ref = await scenarioSet(page, 50, cdp);
  const big = await scenarioSet(page, N, cdp);

  const f = (x) => (Number.isFinite(x) ? x.toFixed(1) : "-");
  const row = (name, r, b, target) => {
    const rp = pct(r.samples, 95);
    const bp = pct(b.samples, 95);
    console.log(
      `${name.padEnd(34)} p50 ${f(pct(b.samples, 50)).padStart(6)} ms  p95 ${f(bp).padStart(6)} ms  max ${f(Math.max(...b.samples)).padStart(6)} ms` +
        `  | reference p95 ${f(rp).padStart(5)} ms  ratio ${f(bp / rp).padStart(5)}  | target p95 <= ${target} ms` +
        (b.release !== undefined ? `  | release ${f(b.release)} ms` : "") +
        (b.first ? `  | first move ${f(b.samples[0])} ms` : ""),
    );
  };
  console.log(`Editor frame times, ${N} shapes + ${N} connectors (reference: 50 + 50), ${MOVES} events each, main-thread ms per event`);
  row("drag one shape", ref.single, big.single, 16);
  row(`drag a ${big.group.size}-shape group`, ref.group, big.group, 33);
  row("wheel zoom", ref.wheel, big.wheel, 33);
  row(`rubber band over all (${big.rubber.size} picked)`, ref.rubber, big.rubber, 33);
  const mb = (x) => (x / 1048576).toFixed(1);
  console.log(
    `JS heap after 80 recorded steps: ${mb(big.heap.after)} MB (after load ${mb(big.heap.before)} MB, growth ${mb(big.heap.after - big.heap.before)} MB; ` +
      `reference page ${mb(ref.heap.after)} MB, growth ${mb(ref.heap.after - ref.heap.before)} MB)`,
  );
  await context.close();
} finally {
  await browser.close();
  await server.close();
  rmSync(home, { recursive: true, force: true });
}
