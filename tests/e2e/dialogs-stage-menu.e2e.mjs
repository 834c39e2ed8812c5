// The stage's context menu in the editor: where it opens, what closes it, and
// that its entries act on the selection.
import assert from "node:assert/strict";
import { test } from "node:test";
import { currentObjects, drag, editorState, openEditor, screenOf } from "./harness.mjs";

const menu = (page) => page.locator(".app-context-menu");

test("a right click opens the menu at the pointer; a disabled entry does nothing; Escape closes it", async () => {
  const { page, close, errors } = await openEditor();
  try {
    const at = await screenOf(page, { x: 200, y: 200 });
    await page.mouse.click(at.x, at.y, { button: "right" });
    const box = await menu(page).boundingBox();
    assert.deepEqual([box.x, box.y], [at.x, at.y]);
    const del = menu(page).getByRole("menuitem", { name: "Delete" });
    assert.equal(await del.isDisabled(), true);
    await del.click({ force: true });
    assert.equal(await menu(page).count(), 1);
    await page.keyboard.press("Escape");
    assert.equal(await menu(page).count(), 0);
    assert.equal((await editorState(page)).contextMenuAt, null);
    assert.deepEqual(errors, []);
  } finally {
    await close();
  }
});

test("near the window's right edge the menu ends 8 px inside it", async () => {
  const { page, close } = await openEditor({ viewport: { width: 1200, height: 800 } });
  try {
    const stage = await page.locator(".orvane-stage").boundingBox();
    const x = Math.min(1190, stage.x + stage.width - 1);
    await page.mouse.click(x, 300, { button: "right" });
    const box = await menu(page).boundingBox();
    if (x === 1190) assert.equal(Math.round(box.x + box.width), 1192);
    assert.ok(box.x + box.width <= 1192 && box.x <= x);
  } finally {
    await close();
  }
});

test("a press outside and a scroll close the menu", async () => {
  const { page, close } = await openEditor();
  try {
    const at = await screenOf(page, { x: 200, y: 200 });
    await page.mouse.click(at.x, at.y, { button: "right" });
    await page.mouse.click(at.x + 300, at.y + 200);
    assert.equal(await menu(page).count(), 0);
    await page.mouse.click(at.x, at.y, { button: "right" });
    await page.locator(".orvane-stage").evaluate((el) => el.dispatchEvent(new Event("scroll")));
    assert.equal(await menu(page).count(), 0);
  } finally {
    await close();
  }
});

test("Delete from the menu removes the selected shape and closes the menu", async () => {
  const { page, close } = await openEditor();
  try {
    await page.evaluate(() => window.__tqTest.menu("insert-rect"));
    await drag(page, await screenOf(page, { x: 100, y: 100 }), await screenOf(page, { x: 300, y: 220 }));
    await page.keyboard.press("Escape");
    await page.evaluate(() => document.activeElement?.blur());
    await page.keyboard.press("v");
    const [shape] = await currentObjects(page);
    assert.ok(shape);
    const on = await screenOf(page, { x: 200, y: 160 });
    await page.mouse.click(on.x, on.y);
    assert.deepEqual((await editorState(page)).selection, [shape.id]);
    await page.mouse.click(on.x, on.y, { button: "right" });
    await menu(page).getByRole("menuitem", { name: "Delete" }).click();
    assert.equal(await menu(page).count(), 0);
    assert.deepEqual(await currentObjects(page), []);
  } finally {
    await close();
  }
});
