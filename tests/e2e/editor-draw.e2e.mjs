import assert from "node:assert/strict";
import { test } from "node:test";
import { currentObjects, drag, editorState, openEditor, screenOf } from "./harness.mjs";

test("draw a shape: a drag with the shape tool makes one shape and opens its text", async () => {
  const { page, close, errors } = await openEditor();
  try {
    await page.evaluate(() => window.__tqTest.menu("insert-rect"));
    const a = await screenOf(page, { x: 100, y: 100 });
    const b = await screenOf(page, { x: 300, y: 220 });
    await drag(page, a, b);
    const objs = await currentObjects(page);
    assert.equal(objs.length, 1);
    const s = objs[0];
    assert.equal(s.kind, "rect");
    assert.ok(Math.abs(s.x - 100) < 1 && Math.abs(s.y - 100) < 1, `at ${s.x},${s.y}`);
    assert.ok(Math.abs(s.w - 200) < 1 && Math.abs(s.h - 120) < 1, `size ${s.w}x${s.h}`);
    const st = await editorState(page);
    assert.deepEqual(st.selection, [s.id]);
    assert.equal(st.editingId, s.id);
    assert.equal(st.dirty, true);
    assert.equal(await page.locator("textarea.shape-editor").count(), 1);
    assert.deepEqual(errors, []);
  } finally {
    await close();
  }
});
