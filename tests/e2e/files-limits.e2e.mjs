// Edits that would take a document past what the reader opens, in the plain
// web page. Each document is opened through the page's picker at a bound;
// the growing edit is made as a user makes it and is refused with a status
// line that names the bound, leaving the document as it was (no undo step).
// The document is then saved (a download) and the download opened again.
// A save whose file would be larger than the reader reads is refused and
// downloads nothing.
import assert from "node:assert/strict";
import { test } from "node:test";
import { screenOf, openEditor } from "./harness.mjs";
import { documentFile, layersDocument, longLabelDocument, longTextDocument, pagesDocument, stackedShapesDocument } from "./hostile-documents.mjs";

/** Far beyond what any of these steps takes; only a hang runs into it. */
const HANG_GUARD_MS = 120_000;

const statusIs = (page, want) =>
  page.waitForFunction((w) => document.querySelector(".status-copy")?.textContent === w, want, { timeout: HANG_GUARD_MS, polling: 50 });
const statusText = (page) => page.locator(".status-copy").textContent();

/** Opens the bytes through the page's picker under `name` and waits for "Opened <name>". */
async function openPicked(page, name, bytes) {
  const [chooser] = await Promise.all([page.waitForEvent("filechooser"), page.getByRole("banner").getByRole("button", { name: "Open", exact: true }).click()]);
  await chooser.setFiles({ name, mimeType: "application/octet-stream", buffer: Buffer.from(bytes) });
  await statusIs(page, `Opened ${name}`);
}

/** Clicks Save and answers the downloaded bytes. */
async function saveByDownload(page) {
  const [download] = await Promise.all([page.waitForEvent("download", { timeout: HANG_GUARD_MS }), page.getByRole("button", { name: "Save", exact: true }).click()]);
  const chunks = [];
  for await (const chunk of await download.createReadStream()) chunks.push(chunk);
  return Buffer.concat(chunks);
}

/** What the document in edit holds: counts, the longest of its texts, the selection, and the unsaved and undo state. */
function summary(page) {
  return page.evaluate(() => {
    const hook = window.__tqTest;
    const s = hook.state();
    let layers = 0;
    let objects = 0;
    let longest = 0;
    const text = (t) => {
      if (typeof t === "string") longest = Math.max(longest, t.length);
    };
    for (const p of s.document.pages) {
      text(p.name);
      layers += p.layers.length;
      for (const l of p.layers) {
        text(l.name);
        objects += l.objects.length;
        for (const o of l.objects) [o.id, o.text, o.label, o.groupId].forEach(text);
      }
    }
    return { pages: s.document.pages.length, layers, objects, longest, selected: s.selection.length, dirty: s.dirty, canUndo: hook.canUndo() };
  });
}

const canvas = (page) => page.locator(".orvane-canvas");
async function selectAll(page) {
  await canvas(page).click({ position: { x: 5, y: 5 } });
  await page.keyboard.press("Control+a");
}
const duplicate = (page) => page.keyboard.press("Control+d");
async function duplicateAll(page) {
  await selectAll(page);
  await duplicate(page);
}
/** Puts the caret at the end of a text field and types one letter. */
async function typeAtEnd(field, page) {
  await field.focus();
  await page.keyboard.press("Control+End");
  await page.keyboard.type("y");
}

const filled = (n) => "x".repeat(n);
const onePage = (page) => ({ format: "tqorvane", pages: [page] });
/**
 * Four pages of 24,999 shapes each: 100,000 shapes and layers. Each shape holds
 * an identifier as long as the editor's own, a kind and a short text; the
 * reader fills in the rest, and the document written pretty-printed is larger
 * than 64 MiB.
 */
const recordsDocument = () => ({
  format: "tqorvane",
  pages: Array.from({ length: 4 }, (_, p) => ({
    id: `p${p}`,
    layers: [{ id: `l${p}`, objects: Array.from({ length: 24_999 }, (_, i) => ({ id: `s_${(p * 24_999 + i).toString(36)}k3x9qz`, kind: "round-rect", text: `Step ${i}` })) }],
  })),
});

const EDITS = [
  {
    edit: "Duplicate on a page of 25,000 shapes",
    doc: () => stackedShapesDocument(25_000),
    select: selectAll,
    run: duplicate,
    refusal: "Not done: the page would have more than 25,000 shapes and connectors.",
  },
  {
    edit: "a rectangle drawn on a page of 25,000 shapes",
    doc: () => stackedShapesDocument(25_000),
    run: async (page) => {
      await page.getByRole("toolbar", { name: "Drawing tools" }).getByRole("button", { name: "Rectangle", exact: true }).click();
      const box = await canvas(page).boundingBox();
      await page.mouse.move(box.x + 600, box.y + 400);
      await page.mouse.down();
      await page.mouse.move(box.x + 760, box.y + 480, { steps: 4 });
      await page.mouse.up();
    },
    refusal: "Not done: the page would have more than 25,000 shapes and connectors.",
  },
  {
    edit: "a connector drawn on a page of 25,000 shapes",
    doc: () => {
      const doc = stackedShapesDocument(24_998);
      doc.pages[0].layers[0].objects.push({ id: "a", x: 300, y: 600 }, { id: "b", x: 700, y: 600 });
      return doc;
    },
    run: async (page) => {
      await page.getByRole("toolbar", { name: "Drawing tools" }).getByRole("button", { name: "Connector", exact: true }).click();
      const from = await screenOf(page, { x: 370, y: 632 });
      const to = await screenOf(page, { x: 770, y: 632 });
      await page.mouse.move(from.x, from.y);
      await page.mouse.down();
      await page.mouse.move(to.x, to.y, { steps: 4 });
      await page.mouse.up();
    },
    refusal: "Not done: the page would have more than 25,000 shapes and connectors.",
  },
  {
    edit: "+ Page in a diagram of 1,000 pages",
    doc: () => pagesDocument(1000),
    run: (page) => page.getByRole("button", { name: "+ Page" }).click(),
    refusal: "Not done: the diagram would have more than 1,000 pages.",
  },
  {
    edit: "Add layer on a page of 1,000 layers",
    doc: () => layersDocument(1000),
    run: (page) => page.locator(".layer-list .panel-head").getByRole("button", { name: "Add" }).click(),
    refusal: "Not done: the page would have more than 1,000 layers.",
  },
  {
    edit: "+ Page in a diagram of 100,000 shapes and layers",
    doc: recordsDocument,
    run: (page) => page.getByRole("button", { name: "+ Page" }).click(),
    refusal: "Not done: the diagram would have more than 100,000 shapes, connectors and layers.",
  },
  {
    edit: "a letter typed into the format panel's text of 1,000,000 characters",
    doc: () => longTextDocument(1_000_000),
    select: selectAll,
    run: (page) => typeAtEnd(page.locator(".format-panel textarea"), page),
    refusal: "Not done: the text would be longer than 1,000,000 characters.",
    field: (page) => page.locator(".format-panel textarea"),
  },
  {
    edit: "a letter typed into the shape's own text of 1,000,000 characters",
    doc: () => longTextDocument(1_000_000),
    select: async (page) => {
      const at = await screenOf(page, { x: 320, y: 220 });
      await page.mouse.dblclick(at.x, at.y);
    },
    run: (page) => typeAtEnd(page.locator("textarea.shape-editor"), page),
    refusal: "Not done: the text would be longer than 1,000,000 characters.",
    field: (page) => page.locator("textarea.shape-editor"),
  },
  {
    edit: "a letter typed into a line label of 1,000,000 characters",
    doc: () => longLabelDocument(1_000_000),
    select: selectAll,
    run: (page) => typeAtEnd(page.locator(".format-panel").getByLabel("Line label"), page),
    refusal: "Not done: the text would be longer than 1,000,000 characters.",
    field: (page) => page.locator(".format-panel").getByLabel("Line label"),
  },
  {
    edit: "a letter typed into a layer name of 1,000,000 characters",
    doc: () => onePage({ id: "p", layers: [{ id: "l", name: filled(1_000_000) }] }),
    run: (page) => typeAtEnd(page.getByLabel("Layer name"), page),
    refusal: "Not done: the text would be longer than 1,000,000 characters.",
    field: (page) => page.getByLabel("Layer name"),
  },
  {
    edit: "a page renamed to 1,000,001 characters",
    doc: () => onePage({ id: "p", name: filled(1_000_000) }),
    run: async (page) => {
      await page.locator(".page-tab").dblclick();
      const field = page.getByRole("dialog").getByRole("textbox");
      await typeAtEnd(field, page);
      await field.press("Enter");
    },
    refusal: "Not done: the text would be longer than 1,000,000 characters.",
  },
  {
    edit: "Duplicate of a shape whose group name the copy makes longer than 1,000,000 characters",
    doc: () => onePage({ id: "p", layers: [{ id: "l", objects: [{ id: "s", x: 300, y: 200, groupId: filled(999_996) }] }] }),
    select: selectAll,
    run: duplicate,
    refusal: "Not done: the text would be longer than 1,000,000 characters.",
  },
];

for (const { edit, doc, select, run, refusal, field } of EDITS) {
  test(`${edit} is refused; the document saves and opens again`, async () => {
    const { page, errors, close } = await openEditor();
    try {
      await openPicked(page, "bound.tqorvane", documentFile(doc()));
      await select?.(page);
      const before = await summary(page);
      await run(page);
      await statusIs(page, refusal);
      // The document stays as it was, with nothing to undo and no unsaved mark.
      assert.deepEqual(await summary(page), before);
      if (field) assert.equal((await field(page).inputValue()).length, 1_000_000);
      await page.keyboard.press("Escape");
      const bytes = await saveByDownload(page);
      await openPicked(page, "again.tqorvane", bytes);
      assert.deepEqual(await summary(page), { ...before, selected: 0 });
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });
}

/**
 * Puts in edit, as if opened from a file, `n` shapes whose texts are `n` different
 * texts of a million printable characters each, which do not compress. The texts
 * are made in the page: handed over as a file they would take long to arrive.
 */
function loadNoise(page, n) {
  return page.evaluate((count) => {
    let seed = 7;
    const random = () => {
      seed = (seed + 0x6d2b79f5) | 0;
      let t = Math.imul(seed ^ (seed >>> 15), 1 | seed);
      t = (t + Math.imul(t ^ (t >>> 7), 61 | t)) ^ t;
      return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
    };
    // Printable ASCII but the quotation mark and the backslash: each character is written as one byte.
    const alphabet = Array.from({ length: 95 }, (_, i) => 32 + i).filter((c) => c !== 34 && c !== 92);
    const text = () => new TextDecoder().decode(new Uint8Array(1_000_000).map(() => alphabet[Math.floor(random() * alphabet.length)]));
    const shape = (i) => ({
      type: "shape", id: `s${i}`, kind: "rect", x: 40 + 10 * i, y: 40, w: 140, h: 64, rotation: 0, text: text(),
      style: { fill: "#eef3fb", stroke: "#16397a", strokeWidth: 1.75, fontFamily: "sans-serif", fontSize: 13, fontWeight: 500, fontStyle: "normal", color: "#12233f", align: "center" },
    });
    const layer = { id: "l", name: "Layer 1", visible: true, locked: false, objects: Array.from({ length: count }, (_, i) => shape(i)) };
    const grid = { size: 16, visible: true, snap: true };
    const p = { id: "p", name: "Page 1", width: 1600, height: 1100, background: "#f7f4ee", grid, guides: true, layers: [layer] };
    window.__tqTest.load({ format: "tqorvane", version: 1, appVersion: "0.1.4", pages: [p], currentPageId: "p" });
  }, n);
}

const SAVES = [
  {
    what: "a document.json larger than 128 MiB: 256 shapes of a million characters",
    load: (page) => openPicked(page, "grown.tqorvane", documentFile(longTextDocument(1_000_000))),
    // Eight rounds of Duplicate: the copies share their text, the file would hold it 256 times.
    grow: async (page) => {
      for (let round = 1; round <= 8; round++) {
        await duplicateAll(page);
        await page.waitForFunction((n) => window.__tqTest.state().selection.length === n, 2 ** (round - 1), { timeout: HANG_GUARD_MS });
      }
    },
    refusal: "This diagram is too large to save: its document would be larger than 128 MiB.",
  },
  {
    what: "a file larger than 64 MiB: 90 texts of a million characters that do not compress",
    load: (page) => loadNoise(page, 45),
    grow: async (page) => {
      await duplicateAll(page);
      await page.waitForFunction(() => window.__tqTest.state().selection.length === 45, null, { timeout: HANG_GUARD_MS });
    },
    refusal: "This diagram is too large to save: its file would be larger than 64 MiB.",
  },
];

for (const { what, load, grow, refusal } of SAVES) {
  test(`a save that would write ${what} is refused and downloads nothing`, async () => {
    const { page, errors, close } = await openEditor();
    try {
      await load(page);
      await grow(page);
      const before = await summary(page);
      assert.equal(before.dirty, true);
      let downloads = 0;
      page.on("download", () => downloads++);
      await page.getByRole("button", { name: "Save", exact: true }).click();
      await statusIs(page, refusal);
      // The document stays open and unsaved.
      assert.deepEqual(await summary(page), before);
      assert.equal(downloads, 0);
      assert.equal(await statusText(page), refusal);
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });
}
