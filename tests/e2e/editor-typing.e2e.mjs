// Typing into the in-place text editor and dragging one shape with the whole frame on the page:
// what changes in the page per key and per move, default texts, and a stale selection.
import assert from "node:assert/strict";
import { test } from "node:test";
import { currentObjects, documentOf, drag, editorState, loadDocument, menu, openEditor, screenOf, shapeRecord } from "./harness.mjs";

/** The parts of the window around the canvas: the title bar, the bars and the side columns. */
const FRAME_PARTS = [".titlebar", ".orvane-toolbar", ".stencil-palette", ".orvane-sidebar", ".statusbar"];

/** Starts recording the DOM changes in the elements matching the selectors, and in all they hold. */
function watchChanges(page, selectors) {
  return page.evaluate((sels) => {
    window.__changes = [];
    window.__noteChanges = (records) => {
      for (const r of records) {
        const el = r.target.nodeType === 1 ? r.target : r.target.parentElement;
        window.__changes.push(`${r.type} ${r.attributeName ?? ""} on ${el?.tagName.toLowerCase()}.${el?.getAttribute("class") ?? ""}`);
      }
    };
    window.__changeWatch = new MutationObserver(window.__noteChanges);
    for (const sel of sels) {
      const el = document.querySelector(sel);
      if (!el) throw new Error(`nothing matches ${sel}`);
      window.__changeWatch.observe(el, { subtree: true, childList: true, attributes: true, characterData: true });
    }
  }, selectors);
}

/** The changes recorded since `watchChanges`, once the page has drawn its next frame; stops recording. */
function changesSoFar(page) {
  return page.evaluate(
    () =>
      new Promise((done) =>
        requestAnimationFrame(() =>
          setTimeout(() => {
            window.__noteChanges(window.__changeWatch.takeRecords());
            window.__changeWatch.disconnect();
            done([...new Set(window.__changes)]);
          }, 0),
        ),
      ),
  );
}

const shapeText = async (page, id) => (await currentObjects(page)).find((o) => o.id === id)?.text;

test("a kind's default text is selected when the in-place editor opens, so typing replaces it; another text is kept", async () => {
  const { page, close } = await openEditor();
  try {
    await loadDocument(
      page,
      documentOf([shapeRecord("s_note", 400, 100, 120, 120, { kind: "note", text: "Note" }), shapeRecord("s_named", 700, 100, 140, 64, { text: "Named" })]),
    );
    // The text tool's new shape opens its editor on "Text".
    await menu(page, "insert-text");
    const at = await screenOf(page, { x: 100, y: 100 });
    await page.mouse.click(at.x, at.y);
    await page.locator("textarea.shape-editor").waitFor();
    await page.keyboard.type("free text");
    await page.keyboard.press("Escape");
    const made = (await currentObjects(page)).find((o) => o.kind === "text");
    assert.equal(made.text, "free text");

    await page.keyboard.press("v");
    const note = await screenOf(page, { x: 460, y: 160 });
    await page.mouse.dblclick(note.x, note.y);
    await page.locator("textarea.shape-editor").waitFor();
    await page.keyboard.type("idea");
    await page.keyboard.press("Escape");
    assert.equal(await shapeText(page, "s_note"), "idea");

    // Another text is kept and typed after; a press on a handle of the edited shape
    // ends the edit and resizes the shape with its new text.
    const named = await screenOf(page, { x: 770, y: 130 });
    await page.mouse.dblclick(named.x, named.y);
    await page.locator("textarea.shape-editor").waitFor();
    await page.keyboard.type(" one");
    const corner = await screenOf(page, { x: 700 + 140 + 5, y: 100 + 64 + 5 });
    await drag(page, corner, { x: corner.x + 48, y: corner.y + 32 });
    assert.equal(await page.locator("textarea.shape-editor").count(), 0);
    const resized = (await currentObjects(page)).find((o) => o.id === "s_named");
    assert.equal(resized.text, "Named one");
    assert.ok(resized.w > 140, `resized to ${resized.w}`);
  } finally {
    await close();
  }
});

test("a key in the in-place editor changes nothing in the page but the field; leaving by a toolbar click keeps every letter", async () => {
  const { page, close, errors } = await openEditor();
  try {
    const shapes = Array.from({ length: 40 }, (_, i) => shapeRecord(`s_${i}`, 60 + (i % 8) * 180, 60 + Math.floor(i / 8) * 120, 140, 64, { text: `Shape ${i}` }));
    await loadDocument(page, documentOf(shapes));
    const p = await screenOf(page, { x: 130, y: 92 });
    await page.mouse.dblclick(p.x, p.y);
    await page.locator("textarea.shape-editor").waitFor();
    // The first key makes the edit's undo step and marks the document unsaved; those show in the frame.
    await page.keyboard.type(" a");
    assert.equal((await editorState(page)).dirty, true);
    // Reading the state put the text into the document, which the format panel then shows.
    await page.waitForFunction(() => document.querySelector(".format-panel textarea")?.value === "Shape 0 a");

    await watchChanges(page, [...FRAME_PARTS, ".orvane-canvas"]);
    await page.keyboard.type("lpha beta gamma delta");
    assert.deepEqual(await changesSoFar(page), [], "keys changed the page outside the field");

    // The document holds the text as typed when it is read.
    assert.equal(await shapeText(page, "s_0"), "Shape 0 alpha beta gamma delta");
    await page.keyboard.type(" vhlt");
    await page.getByRole("toolbar", { name: "Drawing tools" }).getByRole("button", { name: "Select", exact: true }).click();
    const st = await editorState(page);
    assert.deepEqual([st.editingId, st.tool], [null, "select"]);
    assert.equal(await shapeText(page, "s_0"), "Shape 0 alpha beta gamma delta vhlt");
    assert.equal(await page.locator('[data-shape-id="s_0"] text').allTextContents().then((t) => t.join(" ")), "Shape 0 alpha beta gamma delta vhlt");
    // The whole text edit is one undo step.
    await page.keyboard.press("Control+z");
    assert.equal(await shapeText(page, "s_0"), "Shape 0");
    assert.equal(await page.evaluate(() => window.__tqTest.canUndo()), false);
    assert.deepEqual(errors, []);
  } finally {
    await close();
  }
});

/**
 * Hands the page keys made before `before` (a time on the page's clock), as a window does that
 * delivers a click before keys typed earlier: each key carries the time it was made.
 */
async function keysMadeBefore(page, before, keys) {
  const cdp = await page.context().newCDPSession(page);
  const origin = await page.evaluate(() => performance.timeOrigin);
  const special = { Backspace: [8, ""], Enter: [13, "\r"] };
  let t = before - 10 * keys.length;
  for (const key of keys) {
    const [vk, text] = special[key] ?? [key.toUpperCase().charCodeAt(0), key];
    const code = special[key] ? key : key === " " ? "Space" : `Key${key.toUpperCase()}`;
    const ev = { key, code, windowsVirtualKeyCode: vk, timestamp: (origin + t) / 1000 };
    await cdp.send("Input.dispatchKeyEvent", { type: text ? "keyDown" : "rawKeyDown", text, ...ev });
    await cdp.send("Input.dispatchKeyEvent", { type: "keyUp", ...ev });
    t += 10;
  }
  await cdp.detach();
}

const pageNow = (page) => page.evaluate(() => performance.now());

test("keys made before a click that left a text field, handled after it, are text and no shortcut", async () => {
  const { page, close } = await openEditor();
  try {
    await loadDocument(page, documentOf([shapeRecord("s_a", 100, 100)]));
    const a = await screenOf(page, { x: 170, y: 132 });
    await page.mouse.dblclick(a.x, a.y);
    await page.locator("textarea.shape-editor").waitFor();
    await page.keyboard.type("ab");
    // Typed before the click on Select, handed over after it.
    const typed = await pageNow(page);
    const toolbar = page.getByRole("toolbar", { name: "Drawing tools" });
    await toolbar.getByRole("button", { name: "Select", exact: true }).click();
    await keysMadeBefore(page, typed, ["c", " ", "t", "Backspace", "d", "Enter", "l"]);
    let st = await editorState(page);
    assert.deepEqual([st.editingId, st.tool], [null, "select"]);
    assert.equal(await shapeText(page, "s_a"), "abc d\nl");
    await page.keyboard.press("Control+z");
    assert.equal(await shapeText(page, "s_a"), "", "the late keys belong to the text edit's one undo step");

    // Any text field: the layer's name, left by a click on the canvas.
    const name = page.locator('.layer-list input[aria-label="Layer name"]');
    await name.click();
    await page.keyboard.type("s");
    const named = await pageNow(page);
    const empty = await screenOf(page, { x: 600, y: 500 });
    await page.mouse.click(empty.x, empty.y);
    await keysMadeBefore(page, named, ["t", "h"]);
    st = await editorState(page);
    assert.equal(st.tool, "select", "a key typed into the layer's name chose a tool");
    // A key made after the click is a shortcut again.
    await page.keyboard.press("t");
    assert.equal((await editorState(page)).tool, "text");
  } finally {
    await close();
  }
});

test("dragging one shape changes nothing in the frame's panels and bars; the panels then act on the moved shape", async () => {
  const { page, close } = await openEditor();
  try {
    await loadDocument(page, documentOf([shapeRecord("s_a", 100, 100), shapeRecord("s_b", 400, 100)]));
    const a = await screenOf(page, { x: 170, y: 132 });
    await page.mouse.click(a.x, a.y);
    // The unsaved mark is on already: the title shows no change of it.
    await menu(page, "view-grid");
    await page.locator(".doc-title.is-dirty").waitFor();
    await watchChanges(page, FRAME_PARTS);
    await drag(page, a, { x: a.x + 64, y: a.y + 96 }, { steps: 12 });
    assert.deepEqual(await changesSoFar(page), [], "a move changed the page outside the canvas");

    const at = async () => (await currentObjects(page)).map((o) => [o.id, o.x, o.y, o.style.fill]);
    const moved = await at();
    assert.notDeepEqual(moved[0].slice(1, 3), [100, 100], "the shape moved");
    await page.locator(".format-panel").getByRole("button", { name: "Fill #ffe3c2" }).click();
    moved[0][3] = "#ffe3c2";
    assert.deepEqual(await at(), moved, "the fill keeps the shape where it was moved");
    await page.locator('.layer-list button[title="Lock layer"]').click();
    assert.deepEqual(await at(), moved, "a layer change keeps the shape where it was moved");
  } finally {
    await close();
  }
});

test("Delete with a selection of undone copies deletes nothing, records nothing and keeps redo", async () => {
  const { page, close } = await openEditor();
  try {
    const templates = page.locator(".templates-dialog");
    await page.locator(".titlebar button", { hasText: "Templates" }).click();
    await templates.locator(".template-item", { hasText: "Org chart" }).click();
    await templates.waitFor({ state: "detached" });
    const count = async () => (await currentObjects(page)).length;
    const canRedo = () => page.evaluate(() => window.__tqTest.canRedo());
    await page.keyboard.press("Control+a");
    await page.keyboard.press("Control+Shift+d");
    assert.equal(await count(), 38);
    await page.keyboard.press("Control+z");
    assert.equal(await count(), 19);
    assert.deepEqual((await editorState(page)).selection, [], "the selection keeps no undone copy");
    await page.keyboard.press("Delete");
    assert.equal(await count(), 19);
    assert.equal(await canRedo(), true, "Delete kept redo");
    await page.keyboard.press("Control+Shift+z");
    assert.equal(await count(), 38);
    await page.keyboard.press("Control+z");
    assert.equal(await count(), 19);
    assert.equal(await page.evaluate(() => window.__tqTest.canUndo()), false, "no empty undo step");
  } finally {
    await close();
  }
});
