// A document whose ids, group ids and connector ids are JavaScript's own
// property names, taken through the editor in the plain web page: opened from
// a file, selected, connected, grouped, laid out in every mode, exported in
// every format, saved and opened again; then an ordinary document exports.
// Nothing may treat such a name as anything but a name, and nothing of the
// page may change for the rest of the run.
import assert from "node:assert/strict";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { test } from "node:test";
import { strFromU8, strToU8, unzipSync, zipSync } from "fflate";
import { PDFDocument } from "pdf-lib";
import { connectorRecord, currentObjects, documentOf, drag, editorState, menu, openEditor, screenOf, shapeRecord } from "./harness.mjs";

const NAMES = ["__proto__", "constructor", "toString", "hasOwnProperty", "valueOf"];

/** Shapes named by the first four names in a row, the last two in a group named "toString", and a connector "hasOwnProperty" from the first to the third. */
function namesDocument() {
  const [proto, ctor, str, own, value] = NAMES;
  return documentOf([
    shapeRecord(proto, 100, 100, 140, 64, { text: proto }),
    shapeRecord(ctor, 400, 100, 140, 64, { text: ctor }),
    shapeRecord(str, 700, 100, 140, 64, { text: str, groupId: value }),
    shapeRecord(value, 1000, 100, 140, 64, { text: value, groupId: value }),
    connectorRecord(own, proto, str),
  ]);
}

const fileBytes = (doc) => zipSync({ "document.json": strToU8(JSON.stringify(doc)), mimetype: strToU8("application/vnd.tqorvane.diagram") });
const statusText = (page) => page.locator(".status-copy").textContent();

/** Opens the bytes through the page's file picker. */
async function openFile(page, name, bytes) {
  const [chooser] = await Promise.all([page.waitForEvent("filechooser"), page.getByRole("banner").getByRole("button", { name: "Open", exact: true }).click()]);
  await chooser.setFiles({ name, mimeType: "application/octet-stream", buffer: Buffer.from(bytes) });
  await page.waitForFunction((want) => document.querySelector(".status-copy")?.textContent === want, `Opened ${name}`);
}

/** Starts the action and answers the download's name and bytes. */
async function download(page, start) {
  const [file] = await Promise.all([page.waitForEvent("download", { timeout: 60_000 }), start()]);
  const dir = mkdtempSync(join(tmpdir(), "tq-names-"));
  try {
    await file.saveAs(join(dir, "out"));
    return { name: file.suggestedFilename(), bytes: readFileSync(join(dir, "out")) };
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

/** The page's own objects answer as before: their prototype holds what it held. */
const prototypeIntact = (page) =>
  page.evaluate(() => {
    const o = {};
    return o.constructor === Object && typeof o.toString === "function" && typeof o.hasOwnProperty === "function" && typeof o.valueOf === "function" && Object.getPrototypeOf(o) === Object.prototype;
  });

/** Each export downloads a file of its kind; the PDF holds one page. */
async function exportAll(page, base) {
  const svg = await download(page, () => menu(page, "file-export-svg"));
  assert.equal(svg.name, `${base}.svg`);
  assert.match(svg.bytes.toString("utf8"), /^<\?xml[^]*<\/svg>$/);
  const png = await download(page, () => menu(page, "file-export-png"));
  assert.equal(png.bytes.subarray(1, 4).toString("latin1"), "PNG");
  const pdf = await download(page, () => menu(page, "file-export-pdf"));
  assert.equal((await PDFDocument.load(pdf.bytes)).getPageCount(), 1);
  assert.equal(await statusText(page), `Exported ${base}.pdf`);
}

const centre = (s) => ({ x: s.x + s.w / 2, y: s.y + s.h / 2 });
const byId = async (page) => new Map((await currentObjects(page)).map((o) => [o.id, o]));

test("ids that are JavaScript's own names: open, select, connect, group, layout, export, save and open again", async () => {
  const { page, errors, close } = await openEditor();
  try {
    const [proto, ctor, str, own, value] = NAMES;
    await openFile(page, "names.tqorvane", fileBytes(namesDocument()));
    assert.deepEqual((await currentObjects(page)).map((o) => o.id), [proto, ctor, str, value, own]);

    // Select: a click on one shape, a click on a group member (the group), Ctrl+A.
    await page.mouse.click(...Object.values(await screenOf(page, { x: 170, y: 132 })));
    assert.deepEqual((await editorState(page)).selection, [proto]);
    await page.mouse.click(...Object.values(await screenOf(page, { x: 1070, y: 132 })));
    assert.deepEqual([...(await editorState(page)).selection].sort(), [str, value].sort());
    await page.keyboard.press("Control+a");
    assert.equal((await editorState(page)).selection.length, 5);

    // Connect "toString" to "constructor" with the connector tool.
    await page.keyboard.press("Escape");
    await page.keyboard.press("l");
    await drag(page, await screenOf(page, { x: 770, y: 132 }), await screenOf(page, { x: 470, y: 132 }));
    const drawn = (await currentObjects(page)).at(-1);
    assert.deepEqual([drawn.type, drawn.from.shapeId, drawn.to.shapeId], ["connector", str, ctor]);

    // Group "__proto__" with "constructor".
    await page.keyboard.press("v");
    await page.mouse.click(...Object.values(await screenOf(page, { x: 170, y: 132 })));
    await page.keyboard.down("Shift");
    await page.mouse.click(...Object.values(await screenOf(page, { x: 470, y: 132 })));
    await page.keyboard.up("Shift");
    await page.keyboard.press("Control+g");
    let objects = await byId(page);
    assert.ok(objects.get(proto).groupId && objects.get(proto).groupId === objects.get(ctor).groupId, "the two shapes share a new group");

    // Layout of the whole page (nothing selected) in every mode: the flow runs "__proto__", "toString", "constructor".
    await page.mouse.click(...Object.values(await screenOf(page, { x: 600, y: 600 })));
    assert.deepEqual((await editorState(page)).selection, []);
    for (const [mode, axis] of [["tb", "y"], ["lr", "x"], ["mind", "x"]]) {
      await menu(page, "arrange-layout-" + mode);
      objects = await byId(page);
      const along = [proto, str, ctor].map((id) => centre(objects.get(id))[axis]);
      assert.ok(along[0] < along[1] && along[1] < along[2], `${mode}: the flow runs along ${axis}: ${along}`);
      assert.ok(await prototypeIntact(page), `${mode}: the page's objects are intact`);
    }
    assert.equal(await statusText(page), "Opened names.tqorvane");

    await exportAll(page, "names");

    // Saved and opened again: the same objects.
    const before = await currentObjects(page);
    const saved = await download(page, () => page.getByRole("button", { name: "Save", exact: true }).click());
    const savedDoc = JSON.parse(strFromU8(unzipSync(new Uint8Array(saved.bytes))["document.json"]));
    assert.deepEqual(savedDoc.pages[0].layers[0].objects, before);
    await openFile(page, "names.tqorvane", saved.bytes);
    assert.deepEqual(await currentObjects(page), before);

    // An ordinary document exports after all that.
    await openFile(page, "plain.tqorvane", fileBytes(documentOf([shapeRecord("s_a", 100, 100), shapeRecord("s_b", 400, 300), connectorRecord("c_ab", "s_a", "s_b")])));
    await exportAll(page, "plain");
    assert.ok(await prototypeIntact(page));
    assert.deepEqual(errors, []);
  } finally {
    await close();
  }
});
