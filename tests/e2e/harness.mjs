// Shared pieces of the end-to-end tests: the loopback static server used by
// run.mjs and the page opener used by each test file.
import { chromium } from "playwright-core";
import { serveFolder } from "../../scripts/serve.mjs";

/** Serves the files of `dir` on 127.0.0.1 at a free port. Paths outside `dir` are refused. */
export async function startStaticServer(dir) {
  const server = await serveFolder(dir, 0);
  return {
    url: `http://127.0.0.1:${server.address().port}/`,
    close: () => new Promise((ok) => server.close(() => ok())),
  };
}

/**
 * A page in a fresh browser context (empty storage, or the given local-storage
 * entries set before any script runs) that collects the page's uncaught errors.
 */
export async function freshPage(browser, { viewport, storage }) {
  const context = await browser.newContext({ viewport });
  if (storage) {
    await context.addInitScript((entries) => {
      for (const [k, v] of Object.entries(entries)) window.localStorage.setItem(k, v);
    }, storage);
  }
  const page = await context.newPage();
  const errors = [];
  page.on("pageerror", (e) => errors.push(e));
  return { page, context, errors };
}

/** A window whose stage, between the stencils and the side column and under the bars, is about 1200 by 800. */
export const EDITOR_VIEWPORT = Object.freeze({ width: 1640, height: 940 });

/** Storage of a user who has seen the first-run tips, so that they do not cover the editor at start. */
export const TIPS_SEEN = Object.freeze({ "tqorvane.tips.seen": "1" });

/**
 * Opens the editor in a fresh browser context of the shared browser, its
 * storage holding only the given entries (by default: the tips were seen).
 * `query` is appended to the page address; the test hook is on by default.
 * Returns { page, context, close }.
 */
export async function openEditor({ query = "tqtest=1", viewport = EDITOR_VIEWPORT, storage = TIPS_SEEN } = {}) {
  const ws = process.env.TQ_E2E_WS_ENDPOINT;
  const base = process.env.TQ_E2E_BASE_URL;
  if (!ws || !base) throw new Error("Run the end-to-end tests through tests/e2e/run.mjs (npm run test:e2e).");
  const browser = await chromium.connect(ws);
  const { page, context, errors } = await freshPage(browser, { viewport, storage });
  await page.goto(base + (query ? `?${query}` : ""));
  await page.waitForSelector(".orvane-canvas");
  return {
    page,
    context,
    errors,
    close: async () => {
      await context.close().catch(() => {});
      await browser.close().catch(() => {});
    },
  };
}

/** The canvas element's top-left corner in viewport pixels. */
export async function canvasOrigin(page) {
  const box = await page.locator(".orvane-canvas").boundingBox();
  return { x: box.x, y: box.y };
}

/** The editor's working state through the test hook. */
export function editorState(page) {
  return page.evaluate(() => {
    const s = window.__tqTest.state();
    return JSON.parse(JSON.stringify({ ...s, prompt: null }));
  });
}

/** Viewport position of a page point under the editor's current view. */
export async function screenOf(page, pt) {
  const o = await canvasOrigin(page);
  const s = await editorState(page);
  return { x: o.x + s.pan.x + pt.x * s.zoom, y: o.y + s.pan.y + pt.y * s.zoom };
}

/** A drag with the primary button from one viewport point to another in `steps` moves. */
export async function drag(page, from, to, { steps = 8, shift = false } = {}) {
  if (shift) await page.keyboard.down("Shift");
  await page.mouse.move(from.x, from.y);
  await page.mouse.down();
  await page.mouse.move(to.x, to.y, { steps });
  await page.mouse.up();
  if (shift) await page.keyboard.up("Shift");
}

/** The shapes and connectors of the current page, in page order. */
export function currentObjects(page) {
  return page.evaluate(() => {
    const s = window.__tqTest.state();
    const doc = s.document;
    const pg = doc.pages.find((p) => p.id === doc.currentPageId) ?? doc.pages[0];
    return JSON.parse(JSON.stringify(pg.layers.flatMap((l) => l.objects)));
  });
}

const SHAPE_STYLE = {
  fill: "#eef3fb",
  stroke: "#16397a",
  strokeWidth: 1.75,
  fontFamily: "system-ui, 'Segoe UI', sans-serif",
  fontSize: 13,
  fontWeight: 500,
  fontStyle: "normal",
  color: "#12233f",
  align: "center",
};
const CONNECTOR_STYLE = { stroke: "#16397a", strokeWidth: 1.75, fontFamily: "system-ui, 'Segoe UI', sans-serif", fontSize: 12, color: "#12233f" };

/** A shape record with the model's defaults. */
export function shapeRecord(id, x, y, w = 140, h = 64, extra = {}) {
  return { type: "shape", id, kind: "rect", x, y, w, h, rotation: 0, text: "", style: { ...SHAPE_STYLE }, ...extra };
}

/** A connector record with the model's defaults. */
export function connectorRecord(id, from, to, kind = "elbow") {
  return {
    type: "connector",
    id,
    kind,
    from: { shapeId: from, port: "auto" },
    to: { shapeId: to, port: "auto" },
    startArrow: "none",
    endArrow: "arrow",
    label: "",
    style: { ...CONNECTOR_STYLE },
  };
}

/** A one-page, one-layer document holding the objects. */
export function documentOf(objects, { width = 1600, height = 1100, grid = { size: 16, visible: true, snap: true }, guides = true } = {}) {
  return {
    format: "tqorvane",
    version: 1,
    appVersion: "0.1.4",
    pages: [
      {
        id: "p_test",
        name: "Page 1",
        width,
        height,
        background: "#f7f4ee",
        grid,
        guides,
        layers: [{ id: "l_test", name: "Layer 1", visible: true, locked: false, objects }],
      },
    ],
    currentPageId: "p_test",
  };
}

/** Puts a document in edit as if it had been opened from a file. */
export function loadDocument(page, doc) {
  return page.evaluate((d) => window.__tqTest.load(d), doc);
}

/** Runs a menu command as if chosen in the native menu. */
export function menu(page, id) {
  return page.evaluate((m) => window.__tqTest.menu(m), id);
}
