import assert from "node:assert/strict";
import { test } from "node:test";
import { currentObjects, documentOf, drag, editorState, loadDocument, openEditor, screenOf, shapeRecord } from "./harness.mjs";

/** The end point of a connector's drawn line, from its path text. */
async function lineEnd(page, id) {
  const d = await page.locator(`[data-connector-id="${id}"] path`).nth(1).getAttribute("d");
  const nums = d.trim().split(/\s+/).filter((t) => !/^[A-Z]$/.test(t)).map(Number);
  return { x: nums[nums.length - 2], y: nums[nums.length - 1] };
}

const ports = (s) => [
  { x: s.x + s.w / 2, y: s.y },
  { x: s.x + s.w, y: s.y + s.h / 2 },
  { x: s.x + s.w / 2, y: s.y + s.h },
  { x: s.x, y: s.y + s.h / 2 },
];

test("connect two shapes and follow a moved shape", async () => {
  const { page, close } = await openEditor();
  try {
    await loadDocument(page, documentOf([shapeRecord("s_a", 96, 96), shapeRecord("s_b", 496, 96)]));
    await page.keyboard.press("l");
    await drag(page, await screenOf(page, { x: 150, y: 120 }), await screenOf(page, { x: 560, y: 130 }));
    let objs = await currentObjects(page);
    assert.equal(objs.length, 3);
    const c = objs[2];
    assert.deepEqual([c.type, c.kind, c.from.shapeId, c.to.shapeId], ["connector", "elbow", "s_a", "s_b"]);
    assert.deepEqual((await editorState(page)).selection, [c.id]);
    assert.deepEqual(await lineEnd(page, c.id), { x: 496, y: 128 });

    // Move B down with the select tool: the line follows.
    await page.keyboard.press("v");
    await drag(page, await screenOf(page, { x: 560, y: 120 }), await screenOf(page, { x: 560, y: 420 }));
    objs = await currentObjects(page);
    const b = objs.find((o) => o.id === "s_b");
    assert.equal(b.y, 400, "the move snaps to the grid");
    const end = await lineEnd(page, c.id);
    assert.ok(ports(b).some((p) => p.x === end.x && p.y === end.y), `line ends at a port of the moved shape: ${JSON.stringify(end)}`);
    assert.deepEqual(end, { x: 566, y: 400 });
  } finally {
    await close();
  }
});

test("connect by two clicks: press a shape, release on empty canvas, click another; the same shape twice makes none", async () => {
  const { page, close } = await openEditor();
  try {
    await loadDocument(page, documentOf([shapeRecord("s_a", 96, 96), shapeRecord("s_b", 496, 96)]));
    await page.keyboard.press("l");
    const a = await screenOf(page, { x: 150, y: 120 });
    await page.mouse.click(a.x, a.y);
    await page.mouse.click(a.x, a.y + 5);
    assert.equal((await currentObjects(page)).length, 2, "the same shape twice makes no connector");
    await drag(page, a, { x: a.x + 100, y: a.y + 300 });
    assert.equal((await currentObjects(page)).length, 2, "a release on empty canvas makes none");
    // The preview line follows the hovering pointer.
    await page.mouse.move(a.x + 200, a.y + 200, { steps: 3 });
    assert.equal(await page.locator(".connect-preview").count(), 1);
    const b = await screenOf(page, { x: 560, y: 120 });
    await page.mouse.click(b.x, b.y);
    const objs = await currentObjects(page);
    assert.equal(objs.length, 3);
    assert.deepEqual([objs[2].from.shapeId, objs[2].to.shapeId], ["s_a", "s_b"]);
    await page.keyboard.press("Control+z");
    assert.equal((await currentObjects(page)).length, 2);
  } finally {
    await close();
  }
});

test("a pending source whose shape was deleted is dropped, not joined", async () => {
  const { page, close } = await openEditor();
  try {
    await loadDocument(page, documentOf([shapeRecord("s_a", 96, 96), shapeRecord("s_b", 496, 96)]));
    await page.keyboard.press("l");
    const a = await screenOf(page, { x: 150, y: 120 });
    await page.mouse.click(a.x, a.y);
    // Switch to the select tool (the pending source survives that), delete A, come back.
    await page.keyboard.press("v");
    await page.mouse.click(a.x, a.y);
    await page.keyboard.press("Delete");
    assert.deepEqual((await currentObjects(page)).map((o) => o.id), ["s_b"]);
    await page.keyboard.press("l");
    const b = await screenOf(page, { x: 560, y: 120 });
    await page.mouse.move(b.x - 50, b.y + 100);
    await page.mouse.click(b.x, b.y);
    assert.deepEqual((await currentObjects(page)).map((o) => o.id), ["s_b"], "no connector to the deleted shape");
  } finally {
    await close();
  }
});

/** Resolves once the page has painted the frame after the current one. */
const nextPaint = (page) => page.evaluate(() => new Promise((ok) => requestAnimationFrame(() => requestAnimationFrame(() => ok()))));

/** The number of connect preview lines on screen once the page has painted. */
async function previewsAfterPaint(page) {
  await nextPaint(page);
  return page.locator(".connect-preview").count();
}

test("leaving the connector tool ends the hover preview at once; the pending source stays", async () => {
  const { page, close } = await openEditor();
  try {
    await loadDocument(page, documentOf([shapeRecord("s_a", 96, 96), shapeRecord("s_b", 496, 96)]));
    const a = await screenOf(page, { x: 150, y: 120 });
    const b = await screenOf(page, { x: 560, y: 120 });
    for (const leave of ["Escape", "v", "t"]) {
      await page.keyboard.press("l");
      await page.mouse.click(a.x, a.y);
      await page.mouse.move(a.x + 200, a.y + 200, { steps: 3 });
      assert.equal(await previewsAfterPaint(page), 1, `preview before ${leave}`);
      // The pointer stays still: the line goes with the key alone.
      await page.keyboard.press(leave);
      assert.equal(await previewsAfterPaint(page), 0, `preview after ${leave}`);
      await page.mouse.move(a.x + 220, a.y + 210, { steps: 2 });
      assert.equal(await previewsAfterPaint(page), 0, `no preview while another tool is active (${leave})`);
    }
    // Back to the connector tool: the pending source was kept and joins the next shape clicked.
    await page.keyboard.press("l");
    await page.mouse.move(b.x - 50, b.y + 80, { steps: 2 });
    assert.equal(await previewsAfterPaint(page), 1, "the preview follows again from the kept source");
    await page.mouse.click(b.x, b.y);
    const objs = await currentObjects(page);
    assert.equal(objs.length, 3);
    assert.deepEqual([objs[2].from.shapeId, objs[2].to.shapeId], ["s_a", "s_b"]);
  } finally {
    await close();
  }
});
