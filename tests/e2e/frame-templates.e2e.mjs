// New from template through the frame, with and without unsaved changes; the rename prompt's focus.
import assert from "node:assert/strict";
import { test } from "node:test";
import { currentObjects, editorState, menu, openEditor } from "./harness.mjs";

const counts = (objs) => [objs.filter((o) => o.type === "shape").length, objs.filter((o) => o.type === "connector").length];

test("a template loads as an unsaved document and closes the dialog; with unsaved changes Cancel keeps the dialog open", async () => {
  const { page, close } = await openEditor();
  try {
    const templates = page.locator(".templates-dialog");
    await page.locator(".titlebar button", { hasText: "Templates" }).click();
    await templates.waitFor();
    assert.equal(await page.evaluate(() => !!document.activeElement.closest(".templates-dialog")), true, "the dialog takes the focus");

    // A clean document: no question.
    await templates.locator(".template-item", { hasText: "Org chart" }).click();
    await templates.waitFor({ state: "detached" });
    let st = await editorState(page);
    assert.deepEqual([st.fileName, st.path, st.dirty], ["Org chart.tqorvane", null, true]);
    assert.deepEqual(counts(await currentObjects(page)), [10, 9]);
    assert.equal(await page.locator(".status-copy").textContent(), "Started Org chart.tqorvane");
    await page.waitForFunction(() => document.title === "Org chart.tqorvane \u2014 TQ Orvane");
    assert.equal(await page.locator(".page-tab.is-active").textContent(), "Org chart");
    assert.equal(await page.evaluate(() => window.__tqTest.canUndo()), false);

    // Unsaved now: the question comes above the template dialog and Cancel leaves it open.
    await menu(page, "file-new-template");
    await templates.waitFor();
    await templates.locator(".template-item", { hasText: "Mind map" }).click();
    const question = page.locator(".unsaved-dialog[role=alertdialog]");
    await question.waitFor();
    assert.equal(await question.locator("#unsaved-copy").textContent(), "Do you want to save changes to Org chart.tqorvane?");
    const z = await page.evaluate(() =>
      [".unsaved-backdrop", ".templates-dialog"].map((sel) => Number(getComputedStyle(document.querySelector(sel).closest(".about-backdrop")).zIndex)),
    );
    assert.ok(z[0] > z[1], `the question lies above the template dialog: ${z}`);
    await question.getByText("Cancel").click();
    assert.equal(await templates.count(), 1);
    st = await editorState(page);
    assert.equal(st.fileName, "Org chart.tqorvane");

    await templates.locator(".template-item", { hasText: "Mind map" }).click();
    await question.getByText("Don't Save").click();
    await templates.waitFor({ state: "detached" });
    st = await editorState(page);
    assert.deepEqual([st.fileName, st.dirty], ["Mind map.tqorvane", true]);
    assert.equal(await page.locator(".status-copy").textContent(), "Started Mind map.tqorvane");
  } finally {
    await close();
  }
});

test("the rename prompt takes the focus with its text selected and gives it back to the tab", async () => {
  const { page, close } = await openEditor();
  try {
    const tab = page.locator(".page-tab", { hasText: "Page 1" });
    await tab.dblclick();
    const field = page.locator(".prompt-field");
    await field.waitFor();
    assert.equal(await page.evaluate(() => document.activeElement.className), "prompt-field");
    assert.equal(await page.evaluate(() => [document.activeElement.selectionStart, document.activeElement.selectionEnd].join()), "0,6");
    for (let i = 0; i < 4; i++) await page.keyboard.press("Tab");
    assert.equal(await page.evaluate(() => !!document.activeElement.closest(".about-dialog")), true, "Tab stays in the prompt");
    await field.focus();
    await page.keyboard.press("Escape");
    await field.waitFor({ state: "detached" });
    assert.equal(await page.evaluate(() => document.activeElement.textContent), "Page 1", "the focus is back on the tab");

    await tab.dblclick();
    await field.fill("Plan");
    await page.keyboard.press("Enter");
    await field.waitFor({ state: "detached" });
    assert.equal(await page.locator(".page-tab.is-active").textContent(), "Plan");
    assert.equal((await editorState(page)).dirty, true);
  } finally {
    await close();
  }
});
