// The page's keyboard shortcuts, pressed as a user would on the plain web page.
import assert from "node:assert/strict";
import { test } from "node:test";
import { currentObjects, documentOf, editorState, loadDocument, openEditor, shapeRecord } from "./harness.mjs";

/** Presses the keys and answers whether the page prevented their default (seen by a listener after the page's own). */
async function pressed(page, keys) {
  await page.evaluate(() => {
    window.__lastKey = null;
    if (!window.__keyProbe) {
      window.__keyProbe = true;
      window.addEventListener("keydown", (e) => (window.__lastKey = { key: e.key, prevented: e.defaultPrevented }));
    }
  });
  await page.keyboard.press(keys);
  return page.evaluate(() => window.__lastKey);
}

test("Mod shortcuts act on the editor and are consumed; Shift counts for Z, S and G only", async () => {
  const { page, close } = await openEditor();
  try {
    await loadDocument(page, documentOf([shapeRecord("s_a", 100, 100), shapeRecord("s_b", 400, 100)]));
    await page.locator(".orvane-canvas").click({ position: { x: 5, y: 5 } });

    assert.equal((await pressed(page, "Control+a")).prevented, true);
    assert.deepEqual((await editorState(page)).selection, ["s_a", "s_b"]);

    assert.equal((await pressed(page, "Control+g")).prevented, true);
    let objs = await currentObjects(page);
    assert.ok(objs[0].groupId && objs[0].groupId === objs[1].groupId, "grouped");
    assert.equal((await pressed(page, "Control+Shift+G")).prevented, true);
    objs = await currentObjects(page);
    assert.ok(!objs[0].groupId && !objs[1].groupId, "ungrouped");

    await pressed(page, "Meta+d");
    assert.equal((await currentObjects(page)).length, 4, "Cmd+D duplicates");
    await pressed(page, "Control+Shift+D");
    assert.equal((await currentObjects(page)).length, 6, "Ctrl+Shift+D duplicates as without Shift");

    assert.equal((await pressed(page, "Control+z")).prevented, true);
    assert.equal((await currentObjects(page)).length, 4);
    assert.equal((await pressed(page, "Control+Shift+Z")).prevented, true);
    assert.equal((await currentObjects(page)).length, 6);

    // The native menu's own accelerators are left alone by the page.
    for (const keys of ["Control+b", "Control+i", "Control+1", "Control+0"]) {
      assert.equal((await pressed(page, keys)).prevented, false, keys);
    }
    // In a plain page Mod+P prints the diagram, not the browser's page: the key is taken. The
    // browser's print runs a few frames later and holds the page's keys while it does.
    await page.evaluate(() => {
      const print = window.print.bind(window);
      window.print = () => {
        print();
        window.__printed = true;
      };
    });
    assert.equal((await pressed(page, "Control+p")).prevented, true);
    await page.waitForFunction(() => window.__printed === true);
    for (const keys of ["Control+s", "Control+Shift+S", "Control+o"]) {
      assert.equal((await pressed(page, keys)).prevented, true, keys);
    }
  } finally {
    await close();
  }
});

test("tool letters pick tools, not consumed; capitals do nothing; Escape returns to select", async () => {
  const { page, close } = await openEditor();
  try {
    await page.locator(".orvane-canvas").click({ position: { x: 5, y: 5 } });
    for (const [key, tool] of [
      ["h", "pan"],
      ["l", "connector"],
      ["t", "text"],
      ["v", "select"],
    ]) {
      assert.equal((await pressed(page, key)).prevented, false);
      assert.equal((await editorState(page)).tool, tool, key);
    }
    await pressed(page, "l");
    for (const key of ["Shift+V", "Shift+H", "Shift+T"]) {
      await pressed(page, key);
      assert.equal((await editorState(page)).tool, "connector", key);
    }
    // Cmd+V outside text fields picks the select tool and is left to the paste.
    assert.equal((await pressed(page, "Control+v")).prevented, false);
    assert.equal((await editorState(page)).tool, "select");
    await pressed(page, "t");
    await pressed(page, "Escape");
    assert.equal((await editorState(page)).tool, "select");
  } finally {
    await close();
  }
});

test("keys typed into a text field edit the text; the tool, selection and shapes stay", async () => {
  const { page, close } = await openEditor();
  try {
    await loadDocument(page, documentOf([shapeRecord("s_a", 100, 100, 140, 64, { text: "" })]));
    await page.evaluate(() => window.__tqTest.menu("insert-connector"));
    const box = await page.locator(".orvane-canvas").boundingBox();
    // Double click the shape with the select tool to edit its text.
    await page.keyboard.press("v");
    const s = await editorState(page);
    const at = { x: box.x + s.pan.x + 150 * s.zoom, y: box.y + s.pan.y + 120 * s.zoom };
    await page.mouse.dblclick(at.x, at.y);
    await page.waitForSelector(".shape-editor");
    await page.keyboard.type("hvlt");
    await page.keyboard.press("Control+a");
    await page.keyboard.press("Backspace");
    await page.keyboard.type("ok");
    const st = await editorState(page);
    assert.equal(st.tool, "select");
    assert.deepEqual(st.selection, ["s_a"]);
    await page.keyboard.press("Escape");
    const objs = await currentObjects(page);
    assert.deepEqual(objs.map((o) => [o.id, o.text]), [["s_a", "ok"]]);
  } finally {
    await close();
  }
});
