import assert from "node:assert/strict";
import { test } from "node:test";
import { currentObjects, editorState, menu, openEditor, screenOf } from "./harness.mjs";

test("undo depth 80: of 81 drawn shapes, 80 undos leave the first and the 81st undo does nothing", async () => {
  const { page, close } = await openEditor();
  try {
    await menu(page, "insert-diamond"); // its default text is not empty, so no text editor opens
    for (let i = 0; i < 81; i++) {
      const p = await screenOf(page, { x: 20 + (i % 9) * 120, y: 20 + Math.floor(i / 9) * 80 });
      await page.mouse.click(p.x, p.y);
    }
    let objs = await currentObjects(page);
    assert.equal(objs.length, 81);
    const first = objs[0].id;
    await page.keyboard.press("v");
    for (let i = 0; i < 80; i++) await page.keyboard.press("Control+z");
    objs = await currentObjects(page);
    assert.deepEqual(objs.map((o) => o.id), [first]);
    assert.equal(await page.evaluate(() => window.__tqTest.canUndo()), false);
    await page.keyboard.press("Control+z");
    assert.equal((await currentObjects(page)).length, 1);
    for (let i = 0; i < 80; i++) await page.keyboard.press("Control+Shift+z");
    assert.equal((await currentObjects(page)).length, 81);
    assert.equal((await editorState(page)).dirty, true);
  } finally {
    await close();
  }
});
