import assert from "node:assert/strict";
import { test } from "node:test";
import { canvasOrigin, documentOf, editorState, loadDocument, menu, openEditor, screenOf, shapeRecord, TIPS_SEEN } from "./harness.mjs";

test("zoom to fit centres the content box in the canvas", async () => {
  const { page, close } = await openEditor();
  try {
    await loadDocument(page, documentOf([shapeRecord("s_a", 100, 100), shapeRecord("s_b", 1900, 1500)]));
    await menu(page, "view-zoom-fit");
    const { width: W, height: H } = await page.locator(".orvane-canvas").boundingBox();
    // Content box: from 48 before the first shape to 48 beyond the last (past the page's own edges).
    const b = { x: 52, y: 52, w: 2088 - 52, h: 1612 - 52 };
    const z = Math.min(W / b.w, H / b.h, 1.5);
    const st = await editorState(page);
    assert.ok(Math.abs(st.zoom - z) < 1e-9, `zoom ${st.zoom} vs ${z}`);
    assert.ok(Math.abs(st.pan.x - ((W - b.w * z) / 2 - b.x * z)) < 1e-6);
    assert.ok(Math.abs(st.pan.y - ((H - b.h * z) / 2 - b.y * z)) < 1e-6);
    assert.equal(st.dirty, false, "the view is not part of the document");
    assert.equal(await page.evaluate(() => localStorage.getItem("tqorvane.zoom")), JSON.stringify(st.zoom));

    await menu(page, "view-zoom-0");
    assert.equal((await editorState(page)).zoom, 1);
    await menu(page, "view-zoom-in");
    assert.ok(Math.abs((await editorState(page)).zoom - 1.1) < 1e-12);
  } finally {
    await close();
  }
});

test("wheel zoom about the pointer keeps the page point under it and stores the zoom", async () => {
  const { page, close } = await openEditor();
  try {
    await loadDocument(page, documentOf([shapeRecord("s_a", 100, 100)]));
    const o = await canvasOrigin(page);
    const pointer = { x: 500, y: 350 };
    const before = await editorState(page);
    const q = { x: (pointer.x - o.x - before.pan.x) / before.zoom, y: (pointer.y - o.y - before.pan.y) / before.zoom };
    await page.mouse.move(pointer.x, pointer.y);
    await page.keyboard.down("Control");
    for (let i = 0; i < 3; i++) await page.mouse.wheel(0, -100);
    await page.keyboard.up("Control");
    await page.waitForFunction(() => window.__tqTest.state().zoom > 1.25);
    const st = await editorState(page);
    assert.ok(Math.abs(st.zoom - 1.08 ** 3) < 1e-9, `zoom ${st.zoom}`);
    const after = await screenOf(page, q);
    assert.ok(Math.abs(after.x - pointer.x) < 1e-6 && Math.abs(after.y - pointer.y) < 1e-6, JSON.stringify(after));
    assert.equal(await page.evaluate(() => localStorage.getItem("tqorvane.zoom")), JSON.stringify(st.zoom));
    assert.equal(await page.locator(".orvane-svg > g").getAttribute("transform"), `translate(${st.pan.x} ${st.pan.y}) scale(${st.zoom})`);
  } finally {
    await close();
  }
});

test("zooming and panning change nothing outside the canvas but the zoom label", async () => {
  // Without a GPU the window repaints the box around everything that changed, so a panel
  // touched by a wheel step would make each step repaint most of the window.
  const { page, close } = await openEditor();
  try {
    await loadDocument(page, documentOf([shapeRecord("s_a", 100, 100), shapeRecord("s_b", 400, 100)]));
    const p = await screenOf(page, { x: 110, y: 110 });
    await page.mouse.click(p.x, p.y);
    await page.waitForFunction(() => window.__tqTest.state().selection.length === 1);
    await page.evaluate(() => {
      window.__changedOutside = [];
      new MutationObserver((records) => {
        for (const r of records) {
          const el = r.target.nodeType === 1 ? r.target : r.target.parentElement;
          if (el.closest(".orvane-canvas, .zoom-label")) continue;
          window.__changedOutside.push(`${r.type} ${r.attributeName ?? ""} in ${el.closest("[class]")?.className}`);
        }
      }).observe(document.body, { subtree: true, childList: true, attributes: true, characterData: true });
    });
    const before = await editorState(page);
    await page.mouse.move(p.x + 150, p.y + 100);
    await page.keyboard.down("Control");
    for (let i = 0; i < 3; i++) await page.mouse.wheel(0, -100);
    await page.keyboard.up("Control");
    for (let i = 0; i < 3; i++) await page.mouse.wheel(0, 60);
    await page.waitForFunction(
      (y) => window.__tqTest.state().zoom > 1.25 && window.__tqTest.state().pan.y < y - 100,
      before.pan.y,
    );
    assert.deepEqual(await page.evaluate(() => window.__changedOutside), []);
  } finally {
    await close();
  }
});

test("the stored zoom is restored at start and kept inside 0.25 to 3", async () => {
  for (const [stored, want] of [["2", 2], ['{"zoom":0.5}', 0.5], ["40", 3], ["0.01", 0.25], ["nonsense", 1]]) {
    const { page, close } = await openEditor({ storage: { ...TIPS_SEEN, "tqorvane.zoom": stored } });
    try {
      assert.equal((await editorState(page)).zoom, want, `stored ${stored}`);
    } finally {
      await close();
    }
  }
});

test("a huge page from a file draws its grid as a pattern and stays responsive", async () => {
  const { page, close } = await openEditor();
  try {
    await loadDocument(page, documentOf([shapeRecord("s_a", 100, 100)], { width: 1e7, height: 1e7, grid: { size: 1, visible: true, snap: true } }));
    assert.equal(await page.locator(".page-grid line").count(), 0);
    assert.equal(await page.locator(".page-grid pattern").count(), 1);
    await loadDocument(page, documentOf([]));
    assert.equal(await page.locator(".page-grid line").count(), Math.floor(1600 / 16) + 1 + Math.floor(1100 / 16) + 1);
  } finally {
    await close();
  }
});
