import assert from "node:assert/strict";
import { test } from "node:test";
import { currentObjects, documentOf, drag, editorState, loadDocument, menu, openEditor, screenOf, shapeRecord } from "./harness.mjs";

test("rubber band and align: a band selects the shapes it touches, align left lines them up in one step", async () => {
  const { page, close } = await openEditor();
  try {
    await loadDocument(page, documentOf([shapeRecord("s_a", 200, 100), shapeRecord("s_b", 260, 250, 100, 50), shapeRecord("s_c", 700, 400)]));
    await drag(page, await screenOf(page, { x: 150, y: 60 }), await screenOf(page, { x: 300, y: 280 }));
    assert.deepEqual((await editorState(page)).selection, ["s_a", "s_b"]);
    // Shift with a band adds the shapes it touches that were not selected.
    await drag(page, await screenOf(page, { x: 680, y: 380 }), await screenOf(page, { x: 720, y: 420 }), { shift: true });
    assert.deepEqual((await editorState(page)).selection, ["s_a", "s_b", "s_c"]);
    assert.equal(await page.locator(".rubber-band").count(), 0);

    await menu(page, "arrange-align-left");
    const xs = (await currentObjects(page)).map((o) => o.x);
    assert.deepEqual(xs, [200, 200, 200]);
    await menu(page, "arrange-distribute-v");
    const ys = (await currentObjects(page)).map((o) => o.y);
    assert.deepEqual(ys, [100, 257, 400]);
    await page.keyboard.press("Control+z");
    await page.keyboard.press("Control+z");
    assert.deepEqual((await currentObjects(page)).map((o) => [o.x, o.y]), [[200, 100], [260, 250], [700, 400]]);

    // A plain click on empty canvas empties the selection.
    const empty = await screenOf(page, { x: 1000, y: 600 });
    await page.mouse.click(empty.x, empty.y);
    assert.deepEqual((await editorState(page)).selection, []);
    await page.keyboard.press("Control+a");
    assert.deepEqual((await editorState(page)).selection, ["s_a", "s_b", "s_c"]);
  } finally {
    await close();
  }
});

test("group and duplicate: a click selects the whole group, duplicates land 24 off with copied group ids", async () => {
  const { page, close } = await openEditor();
  try {
    await loadDocument(page, documentOf([shapeRecord("s_a", 100, 100), shapeRecord("s_b", 300, 100), shapeRecord("s_c", 500, 100)]));
    const a = await screenOf(page, { x: 150, y: 130 });
    const b = await screenOf(page, { x: 350, y: 130 });
    await page.mouse.click(a.x, a.y);
    await page.keyboard.down("Shift");
    await page.mouse.click(b.x, b.y);
    await page.keyboard.up("Shift");
    await page.keyboard.press("Control+g");
    let objs = await currentObjects(page);
    const g = objs[0].groupId;
    assert.match(g, /^g_/);
    assert.equal(objs[1].groupId, g);
    assert.equal(objs[2].groupId, undefined);

    const empty = await screenOf(page, { x: 900, y: 700 });
    await page.mouse.click(empty.x, empty.y);
    await page.mouse.click(b.x, b.y);
    assert.deepEqual((await editorState(page)).selection, ["s_a", "s_b"]);

    // Dragging one member moves the group.
    await drag(page, b, { x: b.x, y: b.y + 64 });
    objs = await currentObjects(page);
    // The group's box snaps to the grid on x (100 to 96); on y the grid's 160 gives way to the guide of C's bottom edge at 164.
    assert.deepEqual(objs.map((o) => [o.x, o.y]), [[96, 164], [296, 164], [500, 100]]);

    await page.keyboard.press("Control+d");
    objs = await currentObjects(page);
    assert.equal(objs.length, 5);
    const copies = objs.slice(3);
    assert.deepEqual(copies.map((o) => [o.x, o.y, o.groupId]), [[120, 188, "copy-" + g], [320, 188, "copy-" + g]]);
    assert.deepEqual((await editorState(page)).selection, copies.map((o) => o.id));

    await page.keyboard.press("Control+Shift+g");
    objs = await currentObjects(page);
    assert.deepEqual(objs.slice(3).map((o) => o.groupId), [undefined, undefined]);
    await page.keyboard.press("Control+z");
    await page.keyboard.press("Control+z");
    assert.equal((await currentObjects(page)).length, 3);
  } finally {
    await close();
  }
});

test("the context menu acts on the selection and leaves it unchanged", async () => {
  const { page, close } = await openEditor();
  try {
    await loadDocument(page, documentOf([shapeRecord("s_a", 100, 100), shapeRecord("s_b", 150, 120)]));
    const empty = await screenOf(page, { x: 800, y: 300 });
    await page.mouse.click(empty.x, empty.y, { button: "right" });
    const menuEl = page.locator(".app-context-menu");
    await menuEl.waitFor();
    const box = await menuEl.boundingBox();
    assert.deepEqual([Math.round(box.x), Math.round(box.y)], [Math.round(empty.x), Math.round(empty.y)]);
    const labels = await menuEl.locator(".app-context-item").allTextContents();
    assert.deepEqual(labels, ["Bring to Front", "Send to Back", "DuplicateCtrl+D", "Delete", "Group", "Ungroup"]);
    assert.equal(await menuEl.locator(".app-context-sep").count(), 2);
    const del = menuEl.getByRole("menuitem", { name: "Delete" });
    assert.equal(await del.isDisabled(), true);
    await del.click({ force: true });
    assert.equal(await menuEl.count(), 1, "a disabled entry leaves the menu open");
    await page.keyboard.press("Escape");
    assert.equal(await menuEl.count(), 0);

    // Select A (under B at this point), right-click B: the selection stays A.
    const a = await screenOf(page, { x: 110, y: 110 });
    await page.mouse.click(a.x, a.y);
    const b = await screenOf(page, { x: 250, y: 170 });
    await page.mouse.click(b.x, b.y, { button: "right" });
    await menuEl.waitFor();
    assert.deepEqual((await editorState(page)).selection, ["s_a"]);
    await menuEl.getByRole("menuitem", { name: "Bring to Front" }).click();
    assert.equal(await menuEl.count(), 0);
    assert.deepEqual((await currentObjects(page)).map((o) => o.id), ["s_b", "s_a"]);

    await page.mouse.click(b.x, b.y, { button: "right" });
    await menuEl.getByRole("menuitem", { name: "Delete" }).click();
    assert.deepEqual((await currentObjects(page)).map((o) => o.id), ["s_b"]);
    assert.deepEqual((await editorState(page)).selection, []);
  } finally {
    await close();
  }
});
