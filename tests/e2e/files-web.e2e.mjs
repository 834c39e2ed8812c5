// Saving and opening documents in the plain web page: downloads and the
// page's file picker.
import assert from "node:assert/strict";
import { test } from "node:test";
import { strFromU8, unzipSync, zipSync, strToU8 } from "fflate";
import { editorState, menu, openEditor } from "./harness.mjs";

const statusText = (page) => page.locator(".status-copy").textContent();

/** A ".tqorvane" file's bytes holding pages with these names. */
function documentBytes(...names) {
  const doc = { format: "tqorvane", version: 1, pages: names.map((name, i) => ({ id: "p_" + i, name })), currentPageId: "p_0" };
  return Buffer.from(zipSync({ "document.json": strToU8(JSON.stringify(doc)), mimetype: strToU8("application/vnd.tqorvane.diagram") }));
}

/** Clicks Save and answers the download's name, media type and document. */
async function saveByDownload(page) {
  await page.evaluate(() => {
    const w = window;
    if (w.__blobTypes) return;
    w.__blobTypes = [];
    const make = URL.createObjectURL.bind(URL);
    URL.createObjectURL = (blob) => {
      w.__blobTypes.push(blob.type);
      return make(blob);
    };
  });
  const [download] = await Promise.all([page.waitForEvent("download"), page.getByRole("button", { name: "Save", exact: true }).click()]);
  const chunks = [];
  for await (const chunk of await download.createReadStream()) chunks.push(chunk);
  const bytes = new Uint8Array(Buffer.concat(chunks));
  const type = await page.evaluate(() => window.__blobTypes.at(-1));
  return { name: download.suggestedFilename(), type, doc: JSON.parse(strFromU8(unzipSync(bytes)["document.json"])) };
}

test("Save downloads the document under its proposed name and marks it saved", async () => {
  const { page, close, errors } = await openEditor();
  try {
    await menu(page, "insert-page");
    assert.equal((await editorState(page)).dirty, true);
    const saved = await saveByDownload(page);
    assert.equal(saved.name, "Untitled.tqorvane");
    assert.equal(saved.type, "application/vnd.tqorvane.diagram");
    assert.deepEqual(saved.doc.pages.map((p) => p.name), ["Page 1", "Page 2"]);
    const s = await editorState(page);
    assert.deepEqual([s.dirty, s.fileName, s.path], [false, "Untitled.tqorvane", null]);
    assert.equal(await statusText(page), "Saved Untitled.tqorvane");
    assert.deepEqual(errors, []);
  } finally {
    await close();
  }
});

test("Open takes a file from the page's picker; a declined question keeps the document", async () => {
  const { page, close, errors } = await openEditor();
  try {
    const pick = async () => {
      const [chooser] = await Promise.all([page.waitForEvent("filechooser"), page.getByRole("banner").getByRole("button", { name: "Open", exact: true }).click()]);
      assert.equal(await chooser.element().getAttribute("accept"), ".tqorvane,application/json");
      await chooser.setFiles({ name: "picked.json", mimeType: "application/json", buffer: documentBytes("Alpha", "Beta") });
    };
    await menu(page, "insert-page");
    await pick();
    await page.getByRole("button", { name: "Cancel" }).click();
    assert.equal((await editorState(page)).document.pages.length, 2);
    assert.equal((await editorState(page)).dirty, true);

    await pick();
    await page.getByRole("button", { name: "Don't Save" }).click();
    await page.waitForFunction(() => document.querySelector(".status-copy")?.textContent === "Opened picked.json");
    const s = await editorState(page);
    assert.deepEqual([s.fileName, s.path, s.dirty], ["picked.json", null, false]);
    assert.deepEqual(s.document.pages.map((p) => p.name), ["Alpha", "Beta"]);

    // Saved under the proposed name; the document keeps the picked name.
    const saved = await saveByDownload(page);
    assert.equal(saved.name, "picked.tqorvane");
    assert.equal((await editorState(page)).fileName, "picked.json");
    assert.equal(await statusText(page), "Saved picked.tqorvane");

    // A file that is not a diagram keeps the document.
    const [chooser] = await Promise.all([page.waitForEvent("filechooser"), page.getByRole("banner").getByRole("button", { name: "Open", exact: true }).click()]);
    await chooser.setFiles({ name: "notes.tqorvane", mimeType: "application/octet-stream", buffer: Buffer.from("plain words") });
    await page.waitForFunction(() => document.querySelector(".status-copy")?.textContent === "This file is not a TQ Orvane diagram.");
    assert.equal((await editorState(page)).fileName, "picked.json");
    assert.deepEqual(errors, []);
  } finally {
    await close();
  }
});
