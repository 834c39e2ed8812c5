// Documents that are small as files and ask much of the editor, opened
// through the page's file picker: each opens, or is refused with the reader's
// message, within a generous time that only tells a hang apart, and the
// editor answers afterwards. A line up to the whole-line length is drawn whole;
// a longer word or label is drawn only near the view, where it looks as it
// does drawn whole.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { test } from "node:test";
import { connectorRecord, currentObjects, documentOf, editorState, loadDocument, openEditor, screenOf, shapeRecord } from "./harness.mjs";
import {
  documentFile,
  emptyObjectsText,
  layersDocument,
  longLabelDocument,
  longTextDocument,
  longWordDocument,
  nestedArraysText,
  pagesDocument,
  repeatedEntryArchive,
  stackedShapesDocument,
  textFile,
  zeroObjectsText,
} from "./hostile-documents.mjs";

/** Far beyond what any of these documents takes to open; only a hang runs into it. */
const HANG_GUARD_MS = 60000;

const statusText = (page) => page.locator(".status-copy").textContent();
const frames = (page) => page.evaluate(() => new Promise((ok) => requestAnimationFrame(() => requestAnimationFrame(() => ok()))));

/** Opens the file through the page's picker and waits for the status line to read `status`. */
async function openPicked(page, name, bytes, status) {
  const [chooser] = await Promise.all([page.waitForEvent("filechooser"), page.getByRole("banner").getByRole("button", { name: "Open", exact: true }).click()]);
  await chooser.setFiles({ name, mimeType: "application/octet-stream", buffer: Buffer.from(bytes) });
  await page.waitForFunction((want) => document.querySelector(".status-copy")?.textContent === want, status, { timeout: HANG_GUARD_MS, polling: 50 });
  await frames(page);
}

const MORE_PAGES_REFUSED = "Not done: the diagram would have more than 1,000 pages.";

/** Ctrl+A selects this many objects, and "+ Page" adds a page, or says why not at 1,000 pages: the editor answers. */
async function expectAnswering(page, objects) {
  await page.locator(".orvane-canvas").click({ position: { x: 5, y: 5 } });
  await page.keyboard.press("Control+a");
  await page.waitForFunction((n) => window.__tqTest.state().selection.length === n, objects, { timeout: HANG_GUARD_MS });
  const pages = (await editorState(page)).document.pages.length;
  await page.getByRole("button", { name: "+ Page" }).click();
  if (pages === 1000) {
    await page.waitForFunction((want) => document.querySelector(".status-copy")?.textContent === want, MORE_PAGES_REFUSED, { timeout: HANG_GUARD_MS });
    assert.equal(await page.locator(".page-tab").count(), pages);
    return MORE_PAGES_REFUSED;
  }
  await page.waitForFunction((n) => document.querySelectorAll(".page-tab").length === n, pages + 1, { timeout: HANG_GUARD_MS });
  return null;
}

const opened = (name) => `Opened ${name}`;
const tooLarge = (what) => `This diagram is too large to open: ${what}.`;
const NOT_A_DIAGRAM = "This file is not a TQ Orvane diagram.";
const TOO_MANY_VALUES = tooLarge("its document holds more than 4,200,000 values");

const CASES = [
  ["a shape whose text is one word of a million letters", longWordDocument(1_000_000), opened, 1],
  ["a connector whose label is one word of a million letters", longLabelDocument(1_000_000), opened, 3],
  ["a shape whose text is a million characters of short words", longTextDocument(1_000_000), opened, 1],
  ["a shape whose text is 60 million characters of short words", longTextDocument(60_000_000), () => tooLarge("one of its texts is longer than 1,000,000 characters"), 0],
  ["25,000 shapes in one place", stackedShapesDocument(25_000), opened, 25_000],
  ["a million shapes in one place", stackedShapesDocument(1_000_000), () => tooLarge("one of its pages has more than 25,000 shapes and connectors"), 0],
  ["1,000 pages", pagesDocument(1000), opened, 0],
  ["200,000 pages", pagesDocument(200_000), () => tooLarge("it has more than 1,000 pages"), 0],
  ["a page of 10,000 layers", layersDocument(10_000), () => tooLarge("one of its pages has more than 1,000 layers"), 0],
  // Structure that outweighs its bytes, and an archive that lists its document again and again: the
  // file is a function that builds its bytes when the case runs.
  ["a central directory listing one document of 128 MiB 100 times", () => repeatedEntryArchive(100), () => tooLarge("its document is larger than 128 MiB"), 0],
  ["arrays nested 64 million deep under a field the reader does not know", () => textFile(nestedArraysText(64_000_000)), () => NOT_A_DIAGRAM, 0],
  ["44 million empty objects under a field the reader does not know", () => textFile(emptyObjectsText(44_000_000)), () => TOO_MANY_VALUES, 0],
  ["64 million zeros where objects belong", () => textFile(zeroObjectsText(64_000_000)), () => TOO_MANY_VALUES, 0],
];

for (const [what, doc, status, objects] of CASES) {
  test(`a document of ${what} opens or is refused, and the editor answers`, async () => {
    const { page, errors, close } = await openEditor();
    try {
      const name = "hostile.tqorvane";
      const bytes = typeof doc === "function" ? doc() : documentFile(doc);
      await openPicked(page, name, bytes, status(name));
      const s = await editorState(page);
      // A refused file leaves the new document in edit.
      assert.equal(s.fileName, status(name) === opened(name) ? name : "Untitled.tqorvane");
      const refusal = await expectAnswering(page, objects);
      assert.equal(await statusText(page), refusal ?? status(name));
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });
}

/**
 * How many pixels of two PNG images of one size differ by more than a third
 * of the colour range. A long line's runs are placed by their measured widths,
 * which may put them a fraction of a pixel from where the browser's own layout
 * of the whole line puts them: that only shades their glyphs' edges, while a
 * glyph a pixel or more out of place differs in full.
 */
function differingPixels(a, b) {
  const dir = mkdtempSync(join(tmpdir(), "tq-hostile-"));
  try {
    writeFileSync(join(dir, "a.png"), a);
    writeFileSync(join(dir, "b.png"), b);
    try {
      return Number(execFileSync("compare", ["-metric", "AE", "-fuzz", "35%", join(dir, "a.png"), join(dir, "b.png"), "null:"], { stdio: "pipe" }).toString() || 0);
    } catch (e) {
      if (e.status === 1) return Number(e.stderr.toString());
      throw e;
    }
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

/** The text drawn for the object with this data attribute. */
const drawnText = (page, selector) => page.evaluate((sel) => [...document.querySelectorAll(`${sel} text`)].map((t) => t.textContent).join(""), selector);

test("a long word and a long label are drawn near the view only, as they look drawn whole", async () => {
  const { page, errors, close } = await openEditor();
  try {
    // The word's shape above, the label's two shapes and connector below it.
    const doc = longWordDocument(200_000);
    const labelled = longLabelDocument(200_000).pages[0].layers[0].objects;
    doc.pages[0].layers[0].objects.push(...labelled.map((o) => (o.type === "connector" ? o : { ...o, y: 400 })));
    await openPicked(page, "long.tqorvane", documentFile(doc), "Opened long.tqorvane");
    const canvas = await page.locator(".orvane-canvas").boundingBox();
    const shot = () => page.screenshot({ clip: canvas });
    const whole = async () => {
      await page.evaluate(() => window.__tqTest.drawAll(true));
      await frames(page);
      const png = await shot();
      await page.evaluate(() => window.__tqTest.drawAll(false));
      await frames(page);
      return png;
    };
    // A sideways wheel step pans; with Ctrl, an upright one zooms.
    const wheel = async (delta, ctrl) => {
      await page.mouse.move(canvas.x + canvas.width / 2, canvas.y + canvas.height / 2);
      if (ctrl) await page.keyboard.down("Control");
      await page.mouse.wheel(ctrl ? 0 : delta, ctrl ? delta : 0);
      if (ctrl) await page.keyboard.up("Control");
      await frames(page);
    };
    // At the start, along the word to the left, and zoomed out there: all near the middle of the
    // word and the label, where a run's measured place and the browser's own layout of the whole
    // line agree best (they drift apart by a pixel or so every ten thousand pixels from it).
    const views = [
      async () => {},
      async () => {
        for (let k = 0; k < 10; k++) await wheel(-150, false);
      },
      async () => {
        for (let k = 0; k < 6; k++) await wheel(100, true);
      },
    ];
    for (const view of views) {
      await view();
      await frames(page);
      const wordDrawn = await drawnText(page, '[data-shape-id="s"]');
      const labelDrawn = await drawnText(page, '[data-connector-id="c"]');
      assert.ok(wordDrawn.length > 0 && wordDrawn.length < 20_000, `${wordDrawn.length} letters of the word drawn`);
      assert.ok(labelDrawn.length > 0 && labelDrawn.length < 20_000, `${labelDrawn.length} letters of the label drawn`);
      assert.equal(differingPixels(await shot(), await whole()), 0);
    }
    assert.deepEqual(errors, []);
  } finally {
    await close();
  }
});

test("a label and a shape's line of up to 128 characters are drawn whole; a longer one in runs that end after blanks, first those near the view, the rest a few frames later", async () => {
  const { page, errors, close } = await openEditor();
  try {
    // Short words whose letters kern and join ("AV", "ffi"), drawn differently when cut apart.
    const text = (n) => "AVAToffice fiord WAVE ".repeat(Math.ceil(n / 22)).slice(0, n);
    const lines = { 128: text(128), 129: text(129), 1000: text(1000), 1001: text(1001) };
    const objects = [];
    for (const [n, line] of Object.entries(lines)) {
      const y = 100 + objects.length * 30;
      // A shape wide enough for its text on one line, and a connector labelled with it between two others.
      objects.push(shapeRecord(`s${n}`, 40, y, n > 500 ? 8000 : 1200, 48, { text: line }));
      objects.push(shapeRecord(`a${n}`, 40, y + 600, 80, 40), shapeRecord(`b${n}`, 1400, y + 600, 80, 40));
      objects.push({ ...connectorRecord(`c${n}`, `a${n}`, `b${n}`, "straight"), label: line });
    }
    // What the first frame that shows the shape of 1,000 characters draws of its line.
    await page.evaluate(() => {
      window.__firstDrawn = null;
      const look = () => {
        const t = document.querySelector('[data-shape-id="s1000"] text');
        if (t) window.__firstDrawn = t.textContent;
        else requestAnimationFrame(look);
      };
      requestAnimationFrame(look);
    });
    await loadDocument(page, documentOf(objects));
    // A shape's line of 1,000 characters reaches far past the view at 100%: at first only its part near the view is drawn.
    const first = await (await page.waitForFunction(() => window.__firstDrawn, null, { timeout: 10_000 })).jsonValue();
    assert.ok(first !== null && first.length < lines[1000].length / 2, `${first?.length} of ${lines[1000].length} characters drawn at first`);
    const nodes = (sel) => page.evaluate((s) => [...document.querySelector(`${s} text`).childNodes].map((t) => t.textContent), sel);
    const sels = (n) => [`[data-shape-id="s${n}"]`, `[data-connector-id="c${n}"]`];
    // Then the rest of every long line, between frames.
    await page.waitForFunction(
      (want) => Object.entries(want).every(([n, line]) => ["s", "c"].every((k) => document.querySelector(`[data-${k === "s" ? "shape" : "connector"}-id="${k}${n}"] text`)?.textContent === line)),
      lines,
      { timeout: 10_000 },
    );
    for (const [n, line] of Object.entries(lines)) {
      for (const sel of sels(n)) {
        const drawn = await nodes(sel);
        if (Number(n) <= 128) {
          assert.deepEqual(drawn, [line], `${sel} drawn as ${drawn.length} text nodes`);
        } else {
          assert.ok(drawn.length > 1 && drawn.join("") === line, `${sel} drawn as ${drawn.length} text nodes`);
          assert.ok(drawn.slice(0, -1).every((r) => r.endsWith(" ")), `${sel} cut inside a word: ${JSON.stringify(drawn)}`);
        }
      }
    }
    // A drag of the shape of 129 characters, its release and its undo leave the other long lines as drawn: the same elements.
    const others = ["s1000", "s1001", "c129", "c1000", "c1001"].map((id) => `[data-${id[0] === "s" ? "shape" : "connector"}-id="${id}"] text`);
    await page.evaluate((sels) => (window.__kept = sels.map((sel) => document.querySelector(sel))), others);
    const kept = () => page.evaluate((sels) => sels.filter((sel, i) => document.querySelector(sel) !== window.__kept[i]), others);
    const moved = async () => (await currentObjects(page)).find((o) => o.id === "s129");
    const start = await moved();
    const from = await screenOf(page, { x: start.x + 20, y: start.y + 24 });
    await page.mouse.move(from.x, from.y);
    await page.mouse.down();
    await page.mouse.move(from.x + 80, from.y + 40, { steps: 4 });
    await frames(page);
    assert.deepEqual(await kept(), [], "drawn anew by the drag");
    await page.mouse.up();
    await frames(page);
    assert.notEqual((await moved()).x, start.x, "the drag moved the shape");
    assert.deepEqual(await kept(), [], "drawn anew by the release");
    await page.keyboard.press("Control+z");
    await frames(page);
    assert.equal((await moved()).x, start.x, "undone");
    assert.deepEqual(await kept(), [], "drawn anew by the undo");
    assert.deepEqual(errors, []);
  } finally {
    await close();
  }
});
