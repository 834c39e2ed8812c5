// The drawing toolbar, the stencil palette and the zoom bar driven with the mouse.
import assert from "node:assert/strict";
import { test } from "node:test";
import { connectorRecord, currentObjects, documentOf, drag, editorState, loadDocument, openEditor, screenOf, shapeRecord } from "./harness.mjs";

const activeTitles = (page, scope) => page.locator(`${scope} .is-active`).evaluateAll((els) => els.map((e) => e.title));

test("the toolbar's buttons, tooltips and groups", async () => {
  const { page, close } = await openEditor();
  try {
    const bar = page.getByRole("toolbar", { name: "Drawing tools" });
    assert.deepEqual(await bar.locator(".tool-btn").allInnerTexts(), [
      "Select", "Hand", "Rounded", "Rectangle", "Ellipse", "Diamond", "Start", "Text",
      "Connector", "Straight", "Elbow", "Curve", "Left", "Center", "Top", "Layout ↓", "Layout →", "Mind map",
    ]);
    assert.deepEqual(await bar.locator(".tool-btn").evaluateAll((els) => els.map((e) => e.title)), [
      "Select (V)", "Pan (H or space)", "Rounded rectangle", "Rectangle", "Ellipse", "Diamond", "Start / End", "Text (T)",
      "Connector (L)", "straight connector", "elbow connector", "curve connector",
      "Align left", "Align center", "Align top",
      "Auto-layout top to bottom", "Auto-layout left to right", "Auto-layout mind map",
    ]);
    assert.equal(await bar.locator(".tool-divider").count(), 4);
    assert.deepEqual(await activeTitles(page, ".orvane-toolbar"), ["Select (V)", "elbow connector"]);

    await bar.getByTitle("Ellipse").click();
    let s = await editorState(page);
    assert.deepEqual([s.tool, s.shapeKind], ["shape", "ellipse"]);
    assert.deepEqual(await activeTitles(page, ".orvane-toolbar"), ["Ellipse", "elbow connector"]);
    await bar.getByTitle("Pan (H or space)").click();
    assert.equal((await editorState(page)).tool, "pan");
    await bar.getByTitle("Connector (L)").click();
    await bar.getByTitle("curve connector").click();
    s = await editorState(page);
    assert.deepEqual([s.tool, s.connectorKind], ["connector", "curve"]);
    assert.deepEqual(await activeTitles(page, ".orvane-toolbar"), ["Connector (L)", "curve connector"]);
  } finally {
    await close();
  }
});

test("connector kinds change the selected connectors; align needs two shapes; layout runs", async () => {
  const { page, close } = await openEditor();
  try {
    const bar = page.getByRole("toolbar", { name: "Drawing tools" });
    const aligns = ["Align left", "Align center", "Align top"];
    // One shape and a connector selected: fewer than two shapes.
    await loadDocument(page, documentOf([shapeRecord("s_a", 100, 100), connectorRecord("c_aa", "s_a", "s_a")]));
    await page.keyboard.press("Control+a");
    assert.equal((await editorState(page)).selection.length, 2);
    for (const t of aligns) assert.equal(await bar.getByTitle(t).isDisabled(), true);

    await loadDocument(page, documentOf([shapeRecord("s_a", 100, 100), shapeRecord("s_b", 300, 300), connectorRecord("c_ab", "s_a", "s_b")]));
    for (const t of aligns) assert.equal(await bar.getByTitle(t).isDisabled(), true);
    await page.keyboard.press("Control+a");
    for (const t of aligns) assert.equal(await bar.getByTitle(t).isDisabled(), false);

    await bar.getByTitle("straight connector").click();
    let s = await editorState(page);
    assert.deepEqual([s.tool, s.connectorKind], ["select", "straight"]);
    assert.equal((await currentObjects(page))[2].kind, "straight");

    await bar.getByTitle("Align left").click();
    assert.deepEqual((await currentObjects(page)).slice(0, 2).map((o) => o.x), [100, 100]);
    await bar.getByTitle("Align top").click();
    assert.deepEqual((await currentObjects(page)).slice(0, 2).map((o) => o.y), [100, 100]);

    await bar.getByTitle("Auto-layout top to bottom").click();
    const [sa, sb] = await currentObjects(page);
    assert.ok(sb.y > sa.y + sa.h, "the second shape is laid out below the first");
    s = await editorState(page);
    assert.equal(s.dirty, true);
  } finally {
    await close();
  }
});

test("stencils: picking sets the kind and tool and marks the stencil; the drawn shape keeps its kind's own text", async () => {
  const { page, close } = await openEditor();
  try {
    const palette = page.getByRole("complementary", { name: "Stencils" });
    assert.deepEqual(await palette.locator("h3").allInnerTexts(), ["FLOWCHART", "ORG", "OFFICE"]);
    assert.equal(await palette.locator(".stencil-btn svg path").count(), 12);

    await palette.getByTitle("Text", { exact: true }).click();
    let s = await editorState(page);
    assert.deepEqual([s.tool, s.shapeKind, s.activeStencilId], ["text", "text", "text"]);
    assert.deepEqual(await activeTitles(page, ".stencil-palette"), ["Text"]);
    await page.getByRole("toolbar", { name: "Drawing tools" }).getByTitle("Select (V)").click();
    assert.equal((await editorState(page)).activeStencilId, null);
    assert.deepEqual(await activeTitles(page, ".stencil-palette"), []);

    await palette.getByTitle("Team").click();
    s = await editorState(page);
    assert.deepEqual([s.tool, s.shapeKind, s.activeStencilId], ["shape", "rect", "team"]);
    // A toolbar shape button leaves the active stencil as it is.
    await page.getByRole("toolbar", { name: "Drawing tools" }).getByTitle("Rectangle", { exact: true }).click();
    assert.equal((await editorState(page)).activeStencilId, "team");
    await drag(page, await screenOf(page, { x: 200, y: 200 }), await screenOf(page, { x: 360, y: 280 }));
    const [drawn] = await currentObjects(page);
    assert.deepEqual([drawn.kind, drawn.text], ["rect", ""]);

    await palette.getByTitle("Decision").click();
    await drag(page, await screenOf(page, { x: 500, y: 200 }), await screenOf(page, { x: 700, y: 320 }));
    const diamond = (await currentObjects(page)).at(-1);
    assert.deepEqual([diamond.kind, diamond.text], ["diamond", "Decision"]);
  } finally {
    await close();
  }
});

test("zoom bar: steps of 0.1 within 0.25 to 3, the rounded percentage, actual size and fit", async () => {
  const { page, close } = await openEditor();
  try {
    const bar = page.locator(".zoom-bar");
    const label = bar.locator(".zoom-label");
    assert.equal(await label.innerText(), "100%");
    for (let i = 0; i < 3; i++) await bar.getByTitle("Zoom in").click();
    assert.equal(await label.innerText(), "130%");
    let s = await editorState(page);
    assert.equal(s.zoom, 1 + 0.1 + 0.1 + 0.1);
    assert.deepEqual(s.pan, { x: 48, y: 32 });
    await label.click();
    assert.equal((await editorState(page)).zoom, 1);
    for (let i = 0; i < 9; i++) await bar.getByTitle("Zoom out").click();
    assert.equal(await label.innerText(), "25%");
    assert.equal((await editorState(page)).zoom, 0.25);
    assert.equal(await page.evaluate(() => localStorage.getItem("tqorvane.zoom")), "0.25");

    await loadDocument(page, documentOf([shapeRecord("s_a", 100, 100), shapeRecord("s_b", 900, 700)]));
    await bar.getByTitle("Zoom to fit").click();
    s = await editorState(page);
    assert.notEqual(s.zoom, 1);
    assert.equal(await label.innerText(), `${Math.round(s.zoom * 100)}%`);
  } finally {
    await close();
  }
});
