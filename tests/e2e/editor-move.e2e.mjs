import assert from "node:assert/strict";
import { test } from "node:test";
import { currentObjects, documentOf, drag, editorState, loadDocument, menu, openEditor, screenOf, shapeRecord } from "./harness.mjs";

test("move with guides: a dragged shape snaps to another's edge, shows the guide, and undoes in one step", async () => {
  const { page, close } = await openEditor();
  try {
    await loadDocument(page, documentOf([shapeRecord("s_a", 100, 100), shapeRecord("s_b", 400, 300)]));
    await menu(page, "view-snap"); // grid snapping off: only the guides act
    const from = await screenOf(page, { x: 470, y: 330 });
    // Pointer offset (-297, -185) would put B at (103, 115): 3 from A's left edge, 15 from its top.
    const to = await screenOf(page, { x: 173, y: 145 });
    await page.mouse.move(from.x, from.y);
    await page.mouse.down();
    await page.mouse.move(to.x, to.y, { steps: 10 });
    assert.equal(await page.locator(".guide-line").count(), 1, "one guide shown during the move");
    await page.mouse.up();
    assert.equal(await page.locator(".guide-line").count(), 0, "guides go with the release");
    const b = (await currentObjects(page)).find((o) => o.id === "s_b");
    assert.deepEqual([b.x, b.y], [100, 115]);
    const st = await editorState(page);
    assert.deepEqual(st.selection, ["s_b"]);
    assert.equal(st.dirty, true);

    await page.keyboard.press("Control+z");
    const back = (await currentObjects(page)).find((o) => o.id === "s_b");
    assert.deepEqual([back.x, back.y], [400, 300]);
  } finally {
    await close();
  }
});

test("a click without motion selects and commits nothing", async () => {
  const { page, close } = await openEditor();
  try {
    await loadDocument(page, documentOf([shapeRecord("s_a", 100, 100)]));
    const p = await screenOf(page, { x: 150, y: 130 });
    await page.mouse.click(p.x, p.y);
    const st = await editorState(page);
    assert.deepEqual(st.selection, ["s_a"]);
    assert.equal(st.dirty, false);
    assert.equal(await page.evaluate(() => window.__tqTest.canUndo()), false);
    assert.equal(await page.locator(".handle").count(), 8);
  } finally {
    await close();
  }
});

test("resize past the opposite corner: stops at 24 by 24 with that corner fixed", async () => {
  const { page, close } = await openEditor();
  try {
    await loadDocument(page, documentOf([shapeRecord("s_a", 200, 200)]));
    const inside = await screenOf(page, { x: 250, y: 230 });
    await page.mouse.click(inside.x, inside.y);
    await drag(page, await screenOf(page, { x: 201, y: 199 }), await screenOf(page, { x: 400, y: 300 }));
    const [s] = await currentObjects(page);
    assert.deepEqual([s.x, s.y, s.w, s.h], [316, 240, 24, 24]);
    assert.equal(s.x + s.w, 340);
    assert.equal(s.y + s.h, 264);
    // Resizing by the "se" handle snaps the corner to the grid.
    await drag(page, await screenOf(page, { x: 340, y: 264 }), await screenOf(page, { x: 421, y: 339 }));
    const [r] = await currentObjects(page);
    assert.deepEqual([r.x, r.y, r.w, r.h], [316, 240, 100, 96]);
    await page.keyboard.press("Control+z");
    const [u] = await currentObjects(page);
    assert.deepEqual([u.x, u.y, u.w, u.h], [316, 240, 24, 24]);
  } finally {
    await close();
  }
});

test("pan with space-drag and the pan tool; Space is forgotten when the window loses focus", async () => {
  const { page, close } = await openEditor();
  try {
    const canvas = page.locator(".orvane-canvas");
    await page.keyboard.down("Space");
    assert.equal(await page.locator(".orvane-canvas.tool-pan").count(), 1);
    await drag(page, { x: 600, y: 400 }, { x: 650, y: 380 });
    await page.keyboard.up("Space");
    let st = await editorState(page);
    assert.deepEqual(st.pan, { x: 98, y: 12 });
    assert.equal(st.dirty, false);
    assert.equal((await currentObjects(page)).length, 0);

    await page.keyboard.down("Space");
    await page.evaluate(() => window.dispatchEvent(new Event("blur")));
    assert.equal(await page.locator(".orvane-canvas.tool-pan").count(), 0);
    await page.keyboard.up("Space");

    await page.keyboard.press("h");
    assert.match(await canvas.getAttribute("class"), /tool-pan/);
    await drag(page, { x: 600, y: 400 }, { x: 580, y: 430 });
    st = await editorState(page);
    assert.deepEqual(st.pan, { x: 78, y: 42 });
    // Plain wheel pans too.
    await page.mouse.move(600, 400);
    await page.mouse.wheel(30, 40);
    await page.waitForFunction(() => window.__tqTest.state().pan.y !== 42);
    st = await editorState(page);
    assert.deepEqual(st.pan, { x: 48, y: 2 });
  } finally {
    await close();
  }
});
