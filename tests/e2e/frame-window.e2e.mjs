// The frame on the plain web page: title, title bar, status line, dialogs and
// their keyboard focus, and the unsaved-changes question.
import assert from "node:assert/strict";
import { test } from "node:test";
import { currentObjects, documentOf, editorState, loadDocument, menu, openEditor, shapeRecord } from "./harness.mjs";

/** Where the keyboard focus is: "dialog:<heading>" inside a dialog, else the focused element's text or tag. */
function focusAt(page) {
  return page.evaluate(() => {
    const el = document.activeElement;
    if (!el || el === document.body) return "body";
    const panel = el.closest(".about-dialog");
    const label = (el.textContent || el.getAttribute("title") || el.tagName).trim();
    return panel ? `dialog:${label}` : label;
  });
}

/** Presses Tab (or Shift+Tab) n times and answers where the focus went each time. */
async function tabs(page, n, key = "Tab") {
  const seen = [];
  for (let i = 0; i < n; i++) {
    await page.keyboard.press(key);
    seen.push(await focusAt(page));
  }
  return seen;
}

test("at start: the page title, the title bar and the status line", async () => {
  const { page, close } = await openEditor();
  try {
    assert.equal(await page.title(), "Untitled.tqorvane \u2014 TQ Orvane");
    assert.equal(await page.locator(".status-copy").textContent(), "Draw a shape, or start from a template.");
    assert.equal(await page.locator("html").getAttribute("data-app"), "tqorvane");
    const bar = page.locator("header.titlebar");
    assert.equal(await bar.locator(".titlebar-leading .brand").getAttribute("title"), "About TQ Orvane");
    assert.equal(await bar.locator(".brand .wordmark").getAttribute("aria-label"), "TQ Orvane");
    assert.equal(await bar.locator(".titlebar-rule").getAttribute("aria-hidden"), "true");
    assert.deepEqual((await bar.locator(".file-actions > button").allTextContents()).slice(-4), ["Templates", "New", "Open", "Save"]);
    assert.equal(await bar.locator('.file-actions [role="group"][aria-label="Appearance"]').count(), 1);
    assert.equal(await bar.locator('.file-actions [title="Color theme"]').count(), 1);
    assert.equal(await bar.locator(".file-actions .primary-btn").textContent(), "Open");
    const title = bar.locator(".doc-title");
    assert.equal(await title.getAttribute("title"), "Untitled.tqorvane");
    assert.equal(await title.locator(".doc-dirty").count(), 0);
    // The window, top to bottom: title bar, toolbar, workspace (stencils, stage, side column), status bar.
    const layout = await page.evaluate(() => {
      const kids = (sel) => [...document.querySelector(sel).children].map((el) => el.className.split(" ")[0]);
      return { app: kids(".app.orvane-app").slice(0, 4), workspace: kids(".orvane-workspace"), status: kids(".orvane-status") };
    });
    assert.deepEqual(layout, {
      app: ["titlebar", "toolbar", "orvane-workspace", "statusbar"],
      workspace: ["stencil-palette", "orvane-stage", "orvane-sidebar"],
      status: ["page-tabs", "zoom-bar", "status-copy"],
    });
    assert.deepEqual(
      await page.locator(".orvane-sidebar > *").evaluateAll((els) => els.map((el) => el.className.split(" ")[0])),
      ["format-panel", "layer-list"],
    );

    // An edit marks the document unsaved in the title bar.
    await menu(page, "view-grid");
    await page.waitForSelector(".doc-title.is-dirty");
    assert.equal(await title.getAttribute("title"), "Untitled.tqorvane \u2014 unsaved changes");
    assert.equal(await title.locator(".doc-dirty").getAttribute("aria-label"), "Unsaved changes");
  } finally {
    await close();
  }
});

test("the interface's labels are no text to select; what is typed into a field is", async () => {
  const { page, close } = await openEditor();
  try {
    const selectedText = () => page.evaluate(() => window.getSelection().toString());
    for (const label of [".status-copy", ".stencil-palette h3", ".layer-list h2", ".stencil-btn"]) {
      await page.locator(label).first().dblclick();
      assert.equal(await selectedText(), "", `a double click selected the text of ${label}`);
    }
    await page.locator(".stencil-palette h2").click({ clickCount: 3 });
    assert.equal(await selectedText(), "", "a triple click selected the stencil column's text");
    const field = page.locator('.layer-row input[aria-label="Layer name"]');
    await field.dblclick({ position: { x: 14, y: 10 } });
    assert.equal(await field.evaluate((el) => el.value.slice(el.selectionStart, el.selectionEnd)), "Layer");
  } finally {
    await close();
  }
});

test("About from the brand button takes the focus, keeps Tab inside and gives the focus back", async () => {
  const { page, close } = await openEditor();
  try {
    await page.locator(".brand").focus();
    await page.keyboard.press("Enter");
    await page.waitForSelector(".about-dialog");
    assert.match(await focusAt(page), /^dialog:/);
    const forward = await tabs(page, 5);
    assert.ok(forward.every((f) => f.startsWith("dialog:")), `Tab stays inside: ${forward}`);
    assert.deepEqual(forward.slice(0, 2).sort(), ["dialog:Close", "dialog:haldenor.example"]);
    const back = await tabs(page, 3, "Shift+Tab");
    assert.ok(back.every((f) => f.startsWith("dialog:")), `Shift+Tab stays inside: ${back}`);
    await page.keyboard.press("Escape");
    assert.equal(await page.locator(".about-dialog").count(), 0);
    assert.equal(await focusAt(page), "TQ Orvane", "the focus is back on the brand button");
  } finally {
    await close();
  }
});

test("the tips show at the first start; Help > Show Tips and Open Recent open from the menu", async () => {
  const { page, close } = await openEditor({ storage: {} });
  try {
    await page.waitForSelector(".tips-dialog");
    assert.match(await focusAt(page), /^dialog:/);
    await page.locator(".tips-dialog").getByText("Next").click();
    await page.locator(".tips-dialog").getByText("Close").click();
    assert.equal(await page.locator(".tips-dialog").count(), 0);
    assert.equal(await page.evaluate(() => localStorage.getItem("tqorvane.tips.seen")), "1");

    await menu(page, "help-tips");
    await page.waitForSelector(".tips-dialog");
    assert.equal(await page.locator(".tips-count").textContent(), "1 of 4");
    await page.locator(".tips-dialog").getByText("Close").click();

    await page.locator(".titlebar .text-btn", { hasText: "Save" }).focus();
    await menu(page, "file-open-recent");
    await page.waitForSelector(".recent-dialog-list, .about-dialog >> text=No recent files yet.");
    assert.match(await focusAt(page), /^dialog:/);
    assert.deepEqual(await tabs(page, 2), ["dialog:Close", "dialog:Close"], "Tab stays on the only control");
    await page.keyboard.press("Escape");
    assert.equal(await page.locator(".about-dialog").count(), 1, "Escape does not close Open Recent");
    await page.keyboard.press("Enter");
    assert.equal(await page.locator(".about-dialog").count(), 0);
    assert.equal(await focusAt(page), "Save", "the focus is back where it was");
  } finally {
    await close();
  }
});

test("New with unsaved changes asks: Cancel keeps the document, Don't Save replaces it", async () => {
  const { page, close } = await openEditor();
  try {
    await loadDocument(page, documentOf([shapeRecord("s_a", 100, 100)]));
    await page.waitForFunction(() => document.title === "Test.tqorvane \u2014 TQ Orvane");
    await page.locator(".orvane-canvas").click({ position: { x: 5, y: 5 } });
    await page.keyboard.press("Control+a");
    await page.keyboard.press("Delete");
    assert.equal((await editorState(page)).dirty, true);

    await page.keyboard.press("Control+n");
    const dialog = page.locator('.unsaved-backdrop [role="alertdialog"]');
    await dialog.waitFor();
    assert.equal(await dialog.locator("#unsaved-title").textContent(), "Unsaved changes");
    assert.equal(await dialog.locator("#unsaved-copy").textContent(), "Do you want to save changes to Test.tqorvane?");
    assert.deepEqual(await dialog.locator(".unsaved-actions button").allTextContents(), ["Save", "Don't Save", "Cancel"]);
    assert.equal(await focusAt(page), "dialog:Save");
    assert.deepEqual(await tabs(page, 3), ["dialog:Don't Save", "dialog:Cancel", "dialog:Save"]);
    // Neither Escape nor the backdrop answers it.
    await page.keyboard.press("Escape");
    await page.mouse.click(5, 400);
    assert.equal(await dialog.count(), 1);

    // Answered from the keyboard on the focused button: Space on Cancel.
    await page.keyboard.press("Shift+Tab");
    assert.equal(await focusAt(page), "dialog:Cancel");
    await page.keyboard.press(" ");
    assert.equal(await dialog.count(), 0);
    let st = await editorState(page);
    assert.deepEqual([st.fileName, st.dirty, (await currentObjects(page)).length], ["Test.tqorvane", true, 0]);
    assert.equal(await page.locator(".status-copy").textContent(), "Draw a shape, or start from a template.");

    // The title bar's New asks the same; Don't Save replaces the document.
    await page.locator(".titlebar button", { hasText: "New" }).click();
    await dialog.waitFor();
    await dialog.getByText("Don't Save").click();
    await page.waitForFunction(() => document.title === "Untitled.tqorvane \u2014 TQ Orvane");
    st = await editorState(page);
    assert.deepEqual([st.fileName, st.path, st.dirty], ["Untitled.tqorvane", null, true]);
    assert.equal(await page.locator(".status-copy").textContent(), "Started Untitled.tqorvane");
    assert.equal(await page.locator(".doc-title.is-dirty").count(), 1, "a new document counts as unsaved at once");
    assert.equal(await page.evaluate(() => window.__tqTest.canUndo()), false);
  } finally {
    await close();
  }
});

test("the View menu's appearance and palette items reach the root element, the controls and storage", async () => {
  const { page, close } = await openEditor();
  try {
    const root = () =>
      page.evaluate(() => {
        const el = document.documentElement;
        return [el.dataset.appearance, el.dataset.theme, el.dataset.palette, el.dataset.platform];
      });
    assert.deepEqual(await root(), ["system", "light", "velmora", "web"]);
    await menu(page, "view-appearance-dark");
    await menu(page, "view-palette-warm");
    await page.waitForFunction(() => document.documentElement.dataset.palette === "warm");
    assert.deepEqual(await root(), ["dark", "dark", "warm", "web"]);
    assert.equal(await page.locator('[aria-label="Appearance"] [aria-pressed="true"]').textContent(), "Dark");
    assert.equal(await page.locator('[title="Color theme"]').getAttribute("aria-label"), "Theme: Warm");
    for (const id of ["view-palette-", "view-palette-Matrix", "view-palette-sepia", "view-theme-dark"]) await menu(page, id);
    assert.deepEqual(await root(), ["dark", "dark", "warm", "web"]);
    assert.deepEqual(
      await page.evaluate(() => [localStorage.getItem("tqorvane.appearance"), localStorage.getItem("tqorvane.palette")]),
      ["dark", "warm"],
    );
    await menu(page, "view-appearance-system");
    await page.waitForFunction(() => document.documentElement.dataset.appearance === "system");
    assert.deepEqual(await root(), ["system", "light", "warm", "web"]);
  } finally {
    await close();
  }
});
