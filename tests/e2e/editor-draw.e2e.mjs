import assert from "node:assert/strict";
import { test } from "node:test";
import { currentObjects, drag, editorState, menu, openEditor, screenOf } from "./harness.mjs";

test("draw a shape: a drag with the shape tool makes one shape and opens its text", async () => {
  const { page, close, errors } = await openEditor();
  try {
    await menu(page, "insert-rect");
    await drag(page, await screenOf(page, { x: 100, y: 100 }), await screenOf(page, { x: 300, y: 220 }));
    const objs = await currentObjects(page);
    assert.equal(objs.length, 1);
    const s = objs[0];
    assert.equal(s.kind, "rect");
    assert.ok(Math.abs(s.x - 100) < 1 && Math.abs(s.y - 100) < 1, `at ${s.x},${s.y}`);
    assert.ok(Math.abs(s.w - 200) < 1 && Math.abs(s.h - 120) < 1, `size ${s.w}x${s.h}`);
    const st = await editorState(page);
    assert.deepEqual(st.selection, [s.id]);
    assert.equal(st.editingId, s.id);
    assert.equal(st.tool, "shape", "the tool stays");
    assert.equal(st.dirty, true);
    assert.equal(await page.locator("textarea.shape-editor").count(), 1);
    assert.deepEqual(errors, []);
  } finally {
    await close();
  }
});

test("draw a shape with a click: the smallest size per kind, editor only for an empty text", async () => {
  const { page, close } = await openEditor();
  try {
    const cases = [
      ["insert-round-rect", { x: 100, y: 100 }, [80, 48], true],
      ["insert-ellipse", { x: 300, y: 100 }, [132, 56], true],
      ["insert-diamond", { x: 500, y: 100 }, [140, 90], false],
    ];
    for (const [item, at, size, edits] of cases) {
      await menu(page, item);
      const p = await screenOf(page, at);
      await page.mouse.click(p.x, p.y);
      const objs = await currentObjects(page);
      const s = objs[objs.length - 1];
      assert.deepEqual([s.w, s.h], size, item);
      assert.ok(Math.abs(s.x - at.x) < 0.5 && Math.abs(s.y - at.y) < 0.5);
      assert.equal((await editorState(page)).editingId, edits ? s.id : null, item);
      await page.keyboard.press("Escape");
    }
    await page.keyboard.press("t");
    const p = await screenOf(page, { x: 100, y: 400 });
    await page.mouse.click(p.x, p.y);
    const objs = await currentObjects(page);
    assert.deepEqual([objs[3].kind, objs[3].w, objs[3].h, objs[3].text], ["text", 120, 36, "Text"]);
  } finally {
    await close();
  }
});

test("double click with the shape tool makes one shape and edits its text", async () => {
  const { page, close } = await openEditor();
  try {
    await menu(page, "insert-round-rect");
    const p = await screenOf(page, { x: 200, y: 200 });
    await page.mouse.dblclick(p.x, p.y);
    const objs = await currentObjects(page);
    assert.equal(objs.length, 1);
    const st = await editorState(page);
    assert.equal(st.editingId, objs[0].id);
    assert.equal(await page.locator("textarea.shape-editor").count(), 1);
  } finally {
    await close();
  }
});

test("label a shape: typed text stays after Escape and one undo restores the old text", async () => {
  const { page, close } = await openEditor();
  try {
    await menu(page, "insert-round-rect");
    const p = await screenOf(page, { x: 160, y: 160 });
    await page.mouse.click(p.x, p.y);
    const field = page.locator("textarea.shape-editor");
    await field.waitFor();
    assert.ok(await field.evaluate((el) => el === document.activeElement), "the field takes the focus");
    await page.keyboard.type("Hello world");
    // Space typed into the field is text, not the pan key.
    assert.equal(await page.locator(".orvane-canvas.tool-pan").count(), 0);
    await page.keyboard.press("Escape");
    assert.equal(await field.count(), 0);
    let [s] = await currentObjects(page);
    assert.equal(s.text, "Hello world");
    const label = page.locator(`[data-shape-id="${s.id}"] text`);
    // An 80-unit shape wraps the label onto two lines.
    assert.deepEqual(await label.allTextContents(), ["Hello", "world"]);

    // With the select tool, a double click opens the field again; leaving without typing records nothing.
    await page.keyboard.press("v");
    await page.mouse.dblclick(p.x + 10, p.y + 10);
    await field.waitFor();
    assert.equal(await field.inputValue(), "Hello world");
    assert.equal(await page.locator(`[data-shape-id="${s.id}"] text`).count(), 0, "the shape's own text is hidden while edited");
    await page.keyboard.press("Escape");

    await page.keyboard.press("Control+z");
    [s] = await currentObjects(page);
    assert.equal(s.text, "");
    await page.keyboard.press("Control+z");
    assert.equal((await currentObjects(page)).length, 0);
    await page.keyboard.press("Control+Shift+z");
    await page.keyboard.press("Control+Shift+z");
    [s] = await currentObjects(page);
    assert.equal(s.text, "Hello world");
  } finally {
    await close();
  }
});
