// The layers panel and the page tabs driven with the mouse.
import assert from "node:assert/strict";
import { test } from "node:test";
import { documentOf, editorState, loadDocument, openEditor, shapeRecord } from "./harness.mjs";

const pageOf = (s) => s.document.pages.find((p) => p.id === s.document.currentPageId);
const canUndo = (page) => page.evaluate(() => window.__tqTest.canUndo());

test("layers: add on top, hide, lock, rename, move down and up, each recorded", async () => {
  const { page, close } = await openEditor();
  try {
    await loadDocument(page, documentOf([shapeRecord("s_a", 100, 100)]));
    const panel = page.locator(".layer-list");
    await panel.getByRole("button", { name: "Add" }).click();
    let s = await editorState(page);
    assert.deepEqual(pageOf(s).layers.map((l) => l.name), ["Layer 1", "Layer 2"]);
    assert.equal(s.dirty, true);

    // Topmost first; its ↑ and the bottom layer's ↓ are disabled.
    const rows = panel.locator(".layer-row");
    assert.deepEqual(await panel.getByLabel("Layer name").evaluateAll((els) => els.map((e) => e.value)), ["Layer 2", "Layer 1"]);
    assert.equal(await rows.nth(0).getByTitle("Bring layer up").isDisabled(), true);
    assert.equal(await rows.nth(0).getByTitle("Send layer down").isDisabled(), false);
    assert.equal(await rows.nth(1).getByTitle("Send layer down").isDisabled(), true);

    await rows.nth(1).getByTitle("Hide layer").click();
    s = await editorState(page);
    assert.equal(pageOf(s).layers[0].visible, false);
    assert.equal(await rows.nth(1).getByTitle("Show layer").innerText(), "○");
    // The hidden layer's shape is no longer drawn.
    assert.equal(await page.locator('.orvane-canvas [data-shape-id="s_a"]').count(), 0);

    await rows.nth(0).getByTitle("Lock layer").click();
    assert.equal(pageOf(await editorState(page)).layers[1].locked, true);
    assert.equal(await rows.nth(0).getByTitle("Unlock layer").innerText(), "Lock");
    assert.equal(await rows.nth(0).getByTitle("Unlock layer").getAttribute("class"), "tool-btn is-active");

    await rows.nth(0).getByLabel("Layer name").fill("");
    assert.equal(pageOf(await editorState(page)).layers[1].name, "");
    await rows.nth(0).getByLabel("Layer name").fill("Notes");

    await rows.nth(0).getByTitle("Send layer down").click();
    s = await editorState(page);
    assert.deepEqual(pageOf(s).layers.map((l) => [l.name, l.visible, l.locked]), [["Notes", true, true], ["Layer 1", false, false]]);
    await rows.nth(1).getByTitle("Bring layer up").click();
    assert.deepEqual(pageOf(await editorState(page)).layers.map((l) => l.name), ["Layer 1", "Notes"]);

    // Add, hide, lock, two renames, down, up: seven steps.
    for (let i = 0; i < 7; i++) await page.evaluate(() => window.__tqTest.menu("edit-undo"));
    assert.deepEqual(pageOf(await editorState(page)).layers.map((l) => l.name), ["Layer 1"]);
    assert.equal(await canUndo(page), false);
  } finally {
    await close();
  }
});

test("Add names the new layer after the count, even when that name is taken", async () => {
  const { page, close } = await openEditor();
  try {
    const doc = documentOf([]);
    doc.pages[0].layers.push({ id: "l_three", name: "Layer 3", visible: true, locked: false, objects: [] });
    await loadDocument(page, doc);
    await page.locator(".layer-list").getByRole("button", { name: "Add" }).click();
    assert.deepEqual(pageOf(await editorState(page)).layers.map((l) => l.name), ["Layer 1", "Layer 3", "Layer 3"]);
  } finally {
    await close();
  }
});

test("pages: add, switch without a commit, rename by double click, blank rename keeps the name, delete the current page", async () => {
  const { page, close } = await openEditor();
  try {
    await loadDocument(page, documentOf([shapeRecord("s_a", 100, 100)]));
    const tabs = page.locator(".page-tabs");
    assert.equal(await tabs.getAttribute("role"), "tablist");
    assert.equal(await tabs.getByRole("button", { name: "Delete page" }).count(), 0);

    // Switching pages of a clean document neither commits nor marks it dirty.
    await tabs.getByRole("button", { name: "+ Page" }).click();
    await tabs.getByRole("button", { name: "+ Page" }).click();
    let s = await editorState(page);
    assert.deepEqual(s.document.pages.map((p) => p.name), ["Page 1", "Page 2", "Page 3"]);
    assert.equal(pageOf(s).name, "Page 3");
    assert.equal(await tabs.locator(".page-tab.is-active").innerText(), "Page 3");
    assert.equal(await tabs.getByRole("tab", { selected: true }).innerText(), "Page 3");

    await loadDocument(page, s.document);
    await page.keyboard.press("Control+a");
    await tabs.getByRole("tab", { name: "Page 1" }).click();
    s = await editorState(page);
    assert.deepEqual([pageOf(s).name, s.dirty, s.selection], ["Page 1", false, []]);
    assert.equal(await canUndo(page), false);

    await tabs.getByRole("tab", { name: "Page 2" }).dblclick();
    const prompt = page.getByRole("dialog", { name: "Rename page" });
    await prompt.waitFor();
    assert.equal(await prompt.getByLabel("Page name").inputValue(), "Page 2");
    await prompt.getByLabel("Page name").fill("  Plan  ");
    await prompt.getByRole("button", { name: "OK" }).click();
    await prompt.waitFor({ state: "detached" });
    s = await editorState(page);
    assert.deepEqual(s.document.pages.map((p) => p.name), ["Page 1", "Plan", "Page 3"]);
    assert.equal(s.dirty, true);

    await tabs.getByRole("tab", { name: "Plan" }).dblclick();
    await prompt.getByLabel("Page name").fill("   ");
    await prompt.getByRole("button", { name: "OK" }).click();
    await prompt.waitFor({ state: "detached" });
    assert.equal((await editorState(page)).document.pages[1].name, "Plan");

    // The second page is current: Delete page removes it and the first becomes current.
    await tabs.getByRole("tab", { name: "Plan" }).click();
    await tabs.getByRole("button", { name: "Delete page" }).click();
    s = await editorState(page);
    assert.deepEqual(s.document.pages.map((p) => p.name), ["Page 1", "Page 3"]);
    assert.equal(pageOf(s).name, "Page 1");

    await tabs.getByRole("button", { name: "Delete page" }).click();
    s = await editorState(page);
    assert.deepEqual(s.document.pages.map((p) => p.name), ["Page 3"]);
    assert.equal(await tabs.getByRole("button", { name: "Delete page" }).count(), 0);
  } finally {
    await close();
  }
});
