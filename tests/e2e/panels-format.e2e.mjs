// The format panel driven with the mouse and keyboard: swatches, line width,
// font size, bold and italic, the text field and the connector's fields, each
// change one undo step applied to every selected object alike.
import assert from "node:assert/strict";
import { test } from "node:test";
import { connectorRecord, currentObjects, documentOf, editorState, loadDocument, menu, openEditor, shapeRecord } from "./harness.mjs";

const boldA = () => shapeRecord("s_a", 100, 100, 140, 64, { text: "A", style: { ...shapeRecord("x", 0, 0).style, fontWeight: 700 } });
const plainB = () => shapeRecord("s_b", 400, 100, 140, 64, { text: "B", style: { ...shapeRecord("x", 0, 0).style, fill: "#ffffff" } });

const byId = async (page) => Object.fromEntries((await currentObjects(page)).map((o) => [o.id, o]));
const undoCount = (page) => page.evaluate(() => window.__tqTest.canUndo());

async function undo(page, times = 1) {
  for (let i = 0; i < times; i++) await menu(page, "edit-undo");
}

test("with nothing selected the panel shows only its heading and hint", async () => {
  const { page, close } = await openEditor();
  try {
    assert.deepEqual(await page.locator(".format-panel > *").evaluateAll((els) => els.map((e) => [e.tagName, e.className, e.textContent])), [
      ["H2", "", "Format"],
      ["P", "panel-empty", "Select a shape or a line to edit its style."],
    ]);
    assert.equal(await page.locator(".format-panel input, .format-panel textarea, .format-panel button").count(), 0);
  } finally {
    await close();
  }
});

test("swatches, number fields, bold and italic apply to every selected shape in one undo step each", async () => {
  const { page, close } = await openEditor();
  try {
    // The bold shape comes first in the page; it is selected second.
    await loadDocument(page, documentOf([boldA(), plainB(), connectorRecord("c_ab", "s_a", "s_b")]));
    await page.keyboard.press("Control+a");
    const panel = page.locator(".format-panel");

    // The first shape in page order decides what shows.
    assert.equal(await panel.locator(".swatch.is-active").first().getAttribute("aria-label"), "Fill #eef3fb");
    assert.equal(await panel.getByRole("button", { name: "Bold" }).getAttribute("class"), "tool-btn is-active");

    await panel.getByRole("button", { name: "Fill #ffe3c2" }).click();
    let o = await byId(page);
    assert.deepEqual([o.s_a.style.fill, o.s_b.style.fill], ["#ffe3c2", "#ffe3c2"]);
    assert.equal(await panel.locator(".swatch.is-active").first().getAttribute("aria-label"), "Fill #ffe3c2");
    await undo(page);
    o = await byId(page);
    assert.deepEqual([o.s_a.style.fill, o.s_b.style.fill], ["#eef3fb", "#ffffff"]);
    assert.equal(await undoCount(page), false);

    await panel.getByRole("button", { name: "Line #1aa39a" }).click();
    o = await byId(page);
    assert.deepEqual([o.s_a.style.stroke, o.s_b.style.stroke, o.c_ab.style.stroke], ["#1aa39a", "#1aa39a", "#16397a"]);

    const width = panel.getByLabel("Line width");
    const size = panel.getByLabel("Font size");
    for (const [field, text, key, expected] of [
      [width, "", "strokeWidth", 0],
      [width, "12", "strokeWidth", 12],
      [width, "2.5", "strokeWidth", 2.5],
      [size, "", "fontSize", 13],
      [size, "0", "fontSize", 13],
      [size, "60", "fontSize", 60],
      [size, "18", "fontSize", 18],
    ]) {
      await field.fill(text);
      o = await byId(page);
      assert.deepEqual([o.s_a.style[key], o.s_b.style[key]], [expected, expected], `${key} after entering ${JSON.stringify(text)}`);
    }

    // Bold follows the first shape (bold): both become regular; then both bold.
    const bold = panel.getByRole("button", { name: "Bold" });
    await bold.click();
    o = await byId(page);
    assert.deepEqual([o.s_a.style.fontWeight, o.s_b.style.fontWeight], [500, 500]);
    await bold.click();
    o = await byId(page);
    assert.deepEqual([o.s_a.style.fontWeight, o.s_b.style.fontWeight], [700, 700]);
    const italic = panel.getByRole("button", { name: "Italic" });
    await italic.click();
    o = await byId(page);
    assert.deepEqual([o.s_a.style.fontStyle, o.s_b.style.fontStyle], ["italic", "italic"]);
    assert.equal(await italic.getAttribute("class"), "tool-btn is-active");
    assert.equal((await editorState(page)).dirty, true);
  } finally {
    await close();
  }
});

test("the regular shape first: Bold makes both bold", async () => {
  const { page, close } = await openEditor();
  try {
    const b = { ...plainB(), x: 20 };
    await loadDocument(page, documentOf([b, boldA()]));
    await page.keyboard.press("Control+a");
    await page.locator(".format-panel").getByRole("button", { name: "Bold" }).click();
    const o = await byId(page);
    assert.deepEqual([o.s_a.style.fontWeight, o.s_b.style.fontWeight], [700, 700]);
  } finally {
    await close();
  }
});

test("each character typed into the text field is one undo step; v and Backspace there only edit the text", async () => {
  const { page, close } = await openEditor();
  try {
    await loadDocument(page, documentOf([boldA(), plainB()]));
    await page.keyboard.press("Control+a");
    const text = page.locator(".format-panel textarea");
    await text.click();
    await page.keyboard.press("End");
    await page.keyboard.type("xyv");
    let o = await byId(page);
    assert.deepEqual([o.s_a.text, o.s_b.text], ["Axyv", "Axyv"]);
    await page.keyboard.press("Backspace");
    const s = await editorState(page);
    assert.deepEqual([s.tool, s.selection], ["select", ["s_a", "s_b"]]);
    assert.equal((await byId(page)).s_a.text, "Axy");

    await undo(page, 3);
    o = await byId(page);
    assert.deepEqual([o.s_a.text, o.s_b.text], ["Ax", "Ax"]);
    await undo(page);
    o = await byId(page);
    assert.deepEqual([o.s_a.text, o.s_b.text], ["A", "B"]);
    assert.equal(await undoCount(page), false);
  } finally {
    await close();
  }
});

test("a selected connector's label, line style and arrow", async () => {
  const { page, close } = await openEditor();
  try {
    await loadDocument(page, documentOf([boldA(), plainB(), connectorRecord("c_ab", "s_a", "s_b"), connectorRecord("c_ba", "s_b", "s_a", "straight")]));
    await page.keyboard.press("Control+a");
    const panel = page.locator(".format-panel");
    assert.equal(await panel.getByLabel("Line style").inputValue(), "elbow");
    await panel.getByLabel("Line label").fill("Yes");
    await panel.getByLabel("Line style").selectOption("curve");
    await panel.getByLabel("Arrow").selectOption("none");
    const o = await byId(page);
    for (const id of ["c_ab", "c_ba"]) assert.deepEqual([o[id].label, o[id].kind, o[id].endArrow, o[id].startArrow], ["Yes", "curve", "none", "none"]);
    assert.deepEqual([o.s_a.text, o.s_b.text], ["A", "B"]);
    await panel.getByLabel("Arrow").selectOption("arrow");
    assert.equal((await byId(page)).c_ba.endArrow, "arrow");
    await undo(page);
    assert.equal((await byId(page)).c_ba.endArrow, "none");
  } finally {
    await close();
  }
});
