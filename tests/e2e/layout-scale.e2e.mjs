// Automatic layout at the reader's bounds in the plain web page: a page of
// 12,500 shapes in a ring of 12,500 connectors (25,000 objects) is laid out in
// every mode, as one undo step; a layout that cannot be done says why in the
// status line, from the menu and from the toolbar, and changes nothing.
import assert from "node:assert/strict";
import { test } from "node:test";
import { strToU8, zipSync } from "fflate";
import { connectorRecord, documentOf, editorState, menu, openEditor, shapeRecord } from "./harness.mjs";
import { documentFileBytes, gridDocument } from "./grid-drawing.mjs";

/** Far beyond what the layout takes; only a hang runs into it. */
const HANG_GUARD_MS = 120_000;

const statusText = (page) => page.locator(".status-copy").textContent();

async function openFile(page, name, bytes) {
  const [chooser] = await Promise.all([page.waitForEvent("filechooser"), page.getByRole("banner").getByRole("button", { name: "Open", exact: true }).click()]);
  await chooser.setFiles({ name, mimeType: "application/octet-stream", buffer: Buffer.from(bytes) });
  await page.waitForFunction((want) => document.querySelector(".status-copy")?.textContent === want, `Opened ${name}`, { timeout: HANG_GUARD_MS });
}

/** The distinct steps between the centres of neighbours in the ring, along x or y, and the least x and y. */
const ringSteps = (page, axis) =>
  page.evaluate((a) => {
    const s = window.__tqTest.state();
    const shapes = s.document.pages[0].layers[0].objects.filter((o) => o.type === "shape");
    const centre = (o) => (a === "x" ? o.x + o.w / 2 : o.y + o.h / 2);
    const steps = new Set();
    for (let i = 1; i < shapes.length; i++) steps.add(Math.round((centre(shapes[i]) - centre(shapes[i - 1])) * 1e6) / 1e6);
    return { steps: [...steps], least: [Math.min(...shapes.map((o) => o.x)), Math.min(...shapes.map((o) => o.y))], count: shapes.length };
  }, axis);

test("a page of 12,500 shapes in a ring of 12,500 connectors is laid out in every mode", async () => {
  const { page, errors, close } = await openEditor();
  try {
    await openFile(page, "ring.tqorvane", documentFileBytes(gridDocument(12_500)));
    // Each rank or level holds one shape of the ring: one step per connector along the flow.
    for (const [mode, axis, step] of [["tb", "y", 64 + 72], ["lr", "x", 140 + 72], ["mind", "x", 200]]) {
      await menu(page, "arrange-layout-" + mode);
      const got = await ringSteps(page, axis);
      assert.deepEqual(got, { steps: [step], least: [0, 0], count: 12_500 }, mode);
      assert.equal(await statusText(page), "Opened ring.tqorvane");
    }
    // Three layouts, three undo steps; the window answers.
    for (let i = 0; i < 3; i++) await page.keyboard.press("Control+z");
    assert.equal(await page.evaluate(() => window.__tqTest.canUndo()), false);
    assert.equal((await ringSteps(page, "x")).steps.length > 1, true, "back to the grid");
    assert.deepEqual(errors, []);
  } finally {
    await close();
  }
});

test("a layout that cannot be done says why in the status line and changes nothing", async () => {
  const { page, errors, close } = await openEditor();
  try {
    // Three shapes of the largest sizes in a chain: their places would lie beyond the largest numbers.
    const huge = (id) => shapeRecord(id, 0, 0, 1e308, 1e308);
    const doc = documentOf([huge("s_a"), huge("s_b"), huge("s_c"), connectorRecord("c_ab", "s_a", "s_b"), connectorRecord("c_bc", "s_b", "s_c")]);
    const bytes = zipSync({ "document.json": strToU8(JSON.stringify(doc)), mimetype: strToU8("application/vnd.tqorvane.diagram") });
    await openFile(page, "huge.tqorvane", bytes);
    const before = (await editorState(page)).document;
    const refused = "Could not lay out the shapes: they are too large or too far apart.";
    const starts = [
      ["the menu", () => menu(page, "arrange-layout-tb")],
      ["the toolbar", () => page.getByRole("toolbar", { name: "Drawing tools" }).getByTitle("Auto-layout left to right").click()],
    ];
    for (const [from, start] of starts) {
      // Saved first, so that the status line reads something else.
      await Promise.all([page.waitForEvent("download"), page.getByRole("button", { name: "Save", exact: true }).click()]);
      assert.equal(await statusText(page), "Saved huge.tqorvane");
      await start();
      assert.equal(await statusText(page), refused, from);
      const s = await editorState(page);
      assert.deepEqual([s.document, s.dirty], [before, false], from);
      assert.equal(await page.evaluate(() => window.__tqTest.canUndo()), false, from);
    }
    assert.deepEqual(errors, []);
  } finally {
    await close();
  }
});
