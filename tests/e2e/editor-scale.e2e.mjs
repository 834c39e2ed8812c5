// The editor on a large page (the grid drawing of 5,000 rectangles and 5,000
// connectors): parts far from the start are drawn when the view gets there,
// selections and drags reach shapes that are not on screen, and an SVG export
// holds every object.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { test } from "node:test";
import { GRID, gridDocument, shapeBox, shapeId } from "./grid-drawing.mjs";
import { loadDocument, menu, openEditor } from "./harness.mjs";

const N = 5000;
const TAG = "big";
const DOC = gridDocument(N, TAG);
const FILL = "EEF3FB";

/** The canvas's place in the viewport, the view and the selection's size. */
function viewOf(page) {
  return page.evaluate(() => {
    const r = document.querySelector(".orvane-canvas").getBoundingClientRect();
    const s = window.__tqTest.state();
    return { left: r.left, top: r.top, width: r.width, height: r.height, zoom: s.zoom, pan: { ...s.pan }, selected: s.selection.length };
  });
}

const toScreen = (v, pt) => ({ x: v.left + v.pan.x + pt.x * v.zoom, y: v.top + v.pan.y + pt.y * v.zoom });
const toPage = (v, pt) => ({ x: (pt.x - v.left - v.pan.x) / v.zoom, y: (pt.y - v.top - v.pan.y) / v.zoom });

/** Waits until the page has drawn two more frames. */
const frames = (page) => page.evaluate(() => new Promise((ok) => requestAnimationFrame(() => requestAnimationFrame(() => ok()))));

/** The editor with the large drawing in edit. */
async function openLarge() {
  const editor = await openEditor();
  await loadDocument(editor.page, DOC);
  await editor.page.waitForSelector(`[data-shape-id="${shapeId(TAG, 0)}"]`);
  return editor;
}

/** Pans by whole-screen wheel steps: `steps` wheel events summing to (dx, dy) screen pixels. */
async function wheelPan(page, v, dx, dy, steps) {
  await page.mouse.move(v.left + v.width / 2, v.top + v.height / 2);
  for (let k = 0; k < steps; k++) {
    await page.mouse.wheel(dx / steps, dy / steps);
    await frames(page);
  }
}

/** Ctrl+wheel zoom steps at the canvas's middle (negative: in). */
async function wheelZoom(page, v, steps) {
  await page.mouse.move(v.left + v.width / 2, v.top + v.height / 2);
  await page.keyboard.down("Control");
  for (let k = 0; k < Math.abs(steps); k++) {
    await page.mouse.wheel(0, steps < 0 ? -100 : 100);
    await frames(page);
  }
  await page.keyboard.up("Control");
}

/** The colours (hexadecimal RGB) of the given pixels of a PNG image. */
function pixels(png, points) {
  const dir = mkdtempSync(join(tmpdir(), "tq-scale-"));
  try {
    const file = join(dir, "shot.png");
    writeFileSync(file, png);
    const format = points.map((p) => `%[hex:p{${Math.round(p.x)},${Math.round(p.y)}}]`).join(" ");
    return execFileSync("convert", [file, "-format", format, "info:"]).toString().trim().split(" ").map((h) => h.slice(0, 6));
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

/** How many pixels of two PNG images of one size differ. */
function differingPixels(a, b) {
  const dir = mkdtempSync(join(tmpdir(), "tq-scale-"));
  try {
    writeFileSync(join(dir, "a.png"), a);
    writeFileSync(join(dir, "b.png"), b);
    // compare prints the count on standard error and exits with 1 when the images differ.
    try {
      return Number(execFileSync("compare", ["-metric", "AE", join(dir, "a.png"), join(dir, "b.png"), "null:"], { stdio: "pipe" }).toString() || 0);
    } catch (e) {
      if (e.status === 1) return Number(e.stderr.toString());
      throw e;
    }
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

const canvasShot = (page, v) => page.screenshot({ clip: { x: v.left, y: v.top, width: v.width, height: v.height } });

/** The shapes whose boxes lie wholly in the canvas under the view, as indices. */
function shapesInView(v, margin = 0) {
  const a = toPage(v, { x: v.left + margin, y: v.top + margin });
  const b = toPage(v, { x: v.left + v.width - margin, y: v.top + v.height - margin });
  const out = [];
  for (let i = 0; i < N; i++) {
    const s = shapeBox(i);
    if (s.x >= a.x && s.y >= a.y && s.x + s.w <= b.x && s.y + s.h <= b.y) out.push(i);
  }
  return out;
}

/** A point inside shape i away from its text, in canvas pixels. */
function fillPoint(v, i) {
  const s = shapeBox(i);
  const p = toScreen(v, { x: s.x + 8, y: s.y + 8 });
  return { x: p.x - v.left, y: p.y - v.top };
}

/** A screenshot of the canvas drawn whole (every object, in view or not), then back to the usual drawing. */
async function wholeShot(page, v) {
  await page.evaluate(() => window.__tqTest.drawAll(true));
  await frames(page);
  const shot = await canvasShot(page, v);
  await page.evaluate(() => window.__tqTest.drawAll(false));
  await frames(page);
  return shot;
}

test("shapes far from the start are drawn when panned and zoomed to, as when the page is drawn whole", async () => {
  const { page, errors, close } = await openLarge();
  try {
    const start = await viewOf(page);
    const seenAtStart = new Set(shapesInView(start));
    // Towards the far end of the drawing in five wheel steps.
    await wheelPan(page, start, 15000, 5600, 5);
    const far = await viewOf(page);
    const farShapes = shapesInView(far);
    assert.ok(farShapes.length >= 12 && farShapes.every((i) => !seenAtStart.has(i)), `${farShapes.length} shapes newly in view`);
    const shot = await canvasShot(page, far);
    assert.deepEqual(new Set(pixels(shot, farShapes.map((i) => fillPoint(far, i)))), new Set([FILL]));
    assert.equal(differingPixels(shot, await wholeShot(page, far)), 0);

    // Zooming out there brings in the shapes around.
    await wheelZoom(page, far, 6);
    const zoomed = await viewOf(page);
    const around = shapesInView(zoomed).filter((i) => !farShapes.includes(i));
    assert.ok(around.length >= 20, `${around.length} shapes brought in by the zoom`);
    const shotZ = await canvasShot(page, zoomed);
    assert.deepEqual(new Set(pixels(shotZ, around.map((i) => fillPoint(zoomed, i)))), new Set([FILL]));
    assert.equal(differingPixels(shotZ, await wholeShot(page, zoomed)), 0);
    assert.deepEqual(errors, []);
  } finally {
    await close();
  }
});

test("a rubber band and Ctrl+A reach shapes that are not on screen", async () => {
  const { page, errors, close } = await openLarge();
  try {
    const v = await viewOf(page);
    // The band starts in an empty gap near the page's corner; the view pans under the held
    // button, so the band's far corner lies where the view started nowhere near.
    const from = toScreen(v, { x: GRID.w + 30, y: GRID.h + 25 });
    await page.mouse.move(from.x, from.y);
    await page.mouse.down();
    await page.mouse.move(from.x + 200, from.y + 150, { steps: 4 });
    await page.mouse.wheel(2400, 1800);
    await frames(page);
    await page.mouse.move(from.x + 260, from.y + 200, { steps: 2 });
    const end = await viewOf(page);
    await page.mouse.up();
    const p0 = toPage(v, from);
    const p1 = toPage(end, { x: from.x + 260, y: from.y + 200 });
    const band = { x: Math.min(p0.x, p1.x), y: Math.min(p0.y, p1.y), w: Math.abs(p1.x - p0.x), h: Math.abs(p1.y - p0.y) };
    const expected = [];
    for (let i = 0; i < N; i++) {
      const s = shapeBox(i);
      if (band.x < s.x + s.w && band.x + band.w > s.x && band.y < s.y + s.h && band.y + band.h > s.y) expected.push(shapeId(TAG, i));
    }
    const onScreenAtEnd = new Set(shapesInView(end, -GRID.pitchX).map((i) => shapeId(TAG, i)));
    const onScreenAtStart = new Set(shapesInView(v, -GRID.pitchX).map((i) => shapeId(TAG, i)));
    assert.ok(expected.some((id) => !onScreenAtEnd.has(id) && !onScreenAtStart.has(id)), "the band holds shapes never on screen");
    const selection = await page.evaluate(() => window.__tqTest.state().selection);
    assert.deepEqual([...selection].sort(), [...expected].sort());

    await page.keyboard.press("Control+a");
    const all = await page.evaluate(() => window.__tqTest.state().selection);
    assert.equal(all.length, 2 * N);
    assert.ok(all.includes(shapeId(TAG, N - 1)) && all.includes(`c${TAG}_${N - 1}`));
    assert.deepEqual(errors, []);
  } finally {
    await close();
  }
});

test("dragging a selection that reaches off screen moves every shape, and Ctrl+Z undoes it in one step", async () => {
  const { page, errors, close } = await openLarge();
  try {
    const v = await viewOf(page);
    // A press on a shape selects it (and its group) alone: the whole page is grouped first.
    await page.keyboard.press("Control+a");
    await page.keyboard.press("Control+g");
    const from = toScreen(v, { x: shapeBox(GRID.cols + 2).x + 70, y: shapeBox(GRID.cols + 2).y + 32 });
    await page.mouse.move(from.x, from.y);
    await page.mouse.down();
    await page.mouse.move(from.x + 96, from.y + 64, { steps: 6 });
    await page.mouse.up();
    // Every shape moved by the dragged one's offset; connectors and the rest unchanged.
    const check = (doc) =>
      page.evaluate((original) => {
        const now = window.__tqTest.state().document.pages[0].layers[0].objects;
        const before = original.pages[0].layers[0].objects;
        const dx = now[102].x - before[102].x;
        const dy = now[102].y - before[102].y;
        let moved = 0;
        let same = 0;
        for (let i = 0; i < before.length; i++) {
          const o = now[i];
          const b = before[i];
          if (o.id !== b.id) return { error: `order changed at ${i}` };
          if (o.type === "shape") {
            if (o.x === b.x + dx && o.y === b.y + dy && (dx !== 0 || dy !== 0)) moved++;
            else if (o.x === b.x && o.y === b.y) same++;
          } else if (JSON.stringify(o) === JSON.stringify(b)) same++;
        }
        return { dx, dy, moved, same, canRedo: window.__tqTest.canRedo() };
      }, doc);
    const after = await check(DOC);
    assert.ok(after.dx !== 0 && after.dy !== 0, `offset ${after.dx}, ${after.dy}`);
    assert.deepEqual(after, { dx: after.dx, dy: after.dy, moved: N, same: N, canRedo: false });

    // One undo step puts every shape back; the grouping before it stays.
    await page.keyboard.press("Control+z");
    assert.deepEqual(await check(DOC), { dx: 0, dy: 0, moved: 0, same: 2 * N, canRedo: true });
    assert.equal(await page.evaluate(() => window.__tqTest.state().document.pages[0].layers[0].objects.every((o) => o.type !== "shape" || o.groupId)), true);
    assert.deepEqual(errors, []);
  } finally {
    await close();
  }
});

test("an SVG export of the large page draws every shape and connector", async () => {
  const { page, errors, close } = await openLarge();
  const dir = mkdtempSync(join(tmpdir(), "tq-scale-"));
  try {
    const [download] = await Promise.all([page.waitForEvent("download"), menu(page, "file-export-svg")]);
    const file = join(dir, "out.svg");
    await download.saveAs(file);
    execFileSync("xmllint", ["--noout", file]);
    const svg = readFileSync(file, "utf8");
    const places = [...svg.matchAll(/<g transform="translate\(([-\d.]+) ([-\d.]+)\)/g)].map((m) => `${m[1]},${m[2]}`);
    const expected = Array.from({ length: N }, (_, i) => `${shapeBox(i).x},${shapeBox(i).y}`);
    assert.deepEqual(places.sort(), expected.sort());
    const texts = new Set([...svg.matchAll(/>Shape (\d+)<\/text>/g)].map((m) => Number(m[1])));
    assert.equal(texts.size, N);
    assert.equal([...svg.matchAll(/fill="none" stroke="[^"]+" stroke-width="[^"]+" stroke-linecap="round"/g)].length, N, "one line per connector");
    assert.deepEqual(errors, []);
  } finally {
    rmSync(dir, { recursive: true, force: true });
    await close();
  }
});
