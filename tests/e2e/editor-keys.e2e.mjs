import assert from "node:assert/strict";
import { test } from "node:test";
import { currentObjects, documentOf, drag, editorState, loadDocument, openEditor, screenOf, shapeRecord } from "./harness.mjs";

test("Delete and Backspace delete the selection with or without modifiers; typing in the text field edits only the text", async () => {
  const { page, close } = await openEditor();
  try {
    await loadDocument(page, documentOf([shapeRecord("s_a", 100, 100), shapeRecord("s_b", 400, 100), shapeRecord("s_c", 700, 100)]));
    for (const [id, keys] of [
      ["s_a", "Control+Backspace"],
      ["s_b", "Shift+Delete"],
    ]) {
      const p = await screenOf(page, { x: id === "s_a" ? 150 : 450, y: 130 });
      await page.mouse.click(p.x, p.y);
      assert.deepEqual((await editorState(page)).selection, [id]);
      await page.keyboard.press(keys);
      assert.ok(!(await currentObjects(page)).some((o) => o.id === id), `${keys} deletes ${id}`);
      assert.deepEqual((await editorState(page)).selection, []);
    }

    // In the in-place field, letters, Space and Backspace edit the text; tool and shapes stay.
    const c = await screenOf(page, { x: 750, y: 130 });
    await page.mouse.dblclick(c.x, c.y);
    await page.waitForSelector(".shape-editor");
    await page.keyboard.type("t v");
    await page.keyboard.press("Backspace");
    await page.keyboard.press("Escape");
    const st = await editorState(page);
    assert.equal(st.tool, "select");
    assert.equal(st.editingId, null);
    const objs = await currentObjects(page);
    assert.deepEqual(objs.map((o) => [o.id, o.text]), [["s_c", "t "]]);
    assert.equal(await page.locator(".orvane-canvas.tool-pan").count(), 0, "Space typed in the field does not hold the pan");
  } finally {
    await close();
  }
});

test("locked layer: a click inside a locked shape selects it through the band, a drag there bands instead of moving, and Shift-adding moves it along", async () => {
  const { page, close } = await openEditor();
  try {
    const doc = documentOf([shapeRecord("s_free", 400, 96)]);
    doc.pages[0].layers.unshift({ id: "l_locked", name: "Locked", visible: true, locked: true, objects: [shapeRecord("s_lock", 96, 96)] });
    await loadDocument(page, doc);
    const inLocked = await screenOf(page, { x: 150, y: 130 });
    await page.mouse.click(inLocked.x, inLocked.y);
    assert.deepEqual((await editorState(page)).selection, ["s_lock"]);
    assert.equal(await page.locator(".handle").count(), 8, "a selected locked shape shows its handles");

    // A drag that starts on it draws a band, which takes both shapes, and moves nothing.
    await drag(page, inLocked, await screenOf(page, { x: 450, y: 130 }));
    assert.deepEqual((await editorState(page)).selection, ["s_lock", "s_free"]);
    assert.deepEqual((await currentObjects(page)).map((o) => [o.id, o.x, o.y]), [["s_lock", 96, 96], ["s_free", 400, 96]]);
    assert.equal((await editorState(page)).dirty, false);

    // Select the locked shape alone, then Shift-press the free one and drag: both move together by the dragged offset.
    await page.mouse.click(inLocked.x, inLocked.y);
    const free = await screenOf(page, { x: 450, y: 130 });
    await drag(page, free, { x: free.x, y: free.y + 96 }, { shift: true });
    assert.deepEqual((await currentObjects(page)).map((o) => [o.id, o.x, o.y]), [["s_lock", 96, 192], ["s_free", 400, 192]]);
    await page.keyboard.press("Control+z");
    assert.deepEqual((await currentObjects(page)).map((o) => [o.id, o.y]), [["s_lock", 96], ["s_free", 96]]);
  } finally {
    await close();
  }
});
