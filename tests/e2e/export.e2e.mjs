// Export and print in the plain web page: exports download (checked byte for
// byte with xmllint, ImageMagick and poppler), a page too large for a canvas
// is refused in the status line, and Ctrl+P prints the drawing alone.
import assert from "node:assert/strict";
import { execFileSync, spawnSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { test } from "node:test";
import { strToU8, zipSync } from "fflate";
import { PDFDocument } from "pdf-lib";
import { connectorRecord, currentObjects, documentOf, loadDocument, menu, openEditor, screenOf, shapeRecord } from "./harness.mjs";

const HOSTILE = "a<b & \"c\" 'd' ]]> \u0001\u0008\u000b\u001f \ud800 Ελληνικά 中文 العربية 😀";

/** A document with hostile texts in every text field, two connected shapes and a note. */
function hostileDocument() {
  const a = shapeRecord("s_a", 100, 100, 160, 80, { text: HOSTILE });
  const b = shapeRecord("s_b", 500, 300, 160, 80, { kind: "note", text: "Note\n\n<b>" });
  const c = { ...connectorRecord("c_1", "s_a", "s_b", "curve"), label: HOSTILE, startArrow: "arrow" };
  a.style = { ...a.style, fontFamily: HOSTILE, fill: "#ffcc00" };
  return documentOf([a, b, c]);
}

/** The width and height in a PNG file's header. */
function pngSize(bytes) {
  assert.equal(bytes.subarray(1, 4).toString("latin1"), "PNG");
  return { width: bytes.readUInt32BE(16), height: bytes.readUInt32BE(20) };
}

/** Runs the menu item and answers the download's name and bytes. */
async function exportDownload(page, id, timeout = 30_000) {
  const [download] = await Promise.all([page.waitForEvent("download", { timeout }), menu(page, id)]);
  const dir = mkdtempSync(join(tmpdir(), "tq-export-"));
  try {
    const file = join(dir, "out");
    await download.saveAs(file);
    return { name: download.suggestedFilename(), bytes: readFileSync(file) };
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

/** Runs a command on a file written from the bytes; answers its output. */
function withFile(bytes, name, run) {
  const dir = mkdtempSync(join(tmpdir(), "tq-export-"));
  try {
    const file = join(dir, name);
    writeFileSync(file, bytes);
    return run(file);
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

const statusText = (page) => page.locator(".status-copy").textContent();

/** The line widths and font sizes written in an SVG text or drawn on the canvas, each once. */
const NUMBER_ATTRIBUTES = /(stroke-width|font-size)="([^"]*)"/g;
const widthsAndSizes = (svg) => [...new Set([...svg.matchAll(NUMBER_ATTRIBUTES)].map((m) => `${m[1]}=${m[2]}`))].sort();
const canvasWidthsAndSizes = (page) => page.locator(".orvane-canvas").evaluate((c) => c.outerHTML).then(widthsAndSizes);

/** Opens a document through the page's file picker, as a file made elsewhere. */
async function openFile(page, doc) {
  const bytes = zipSync({ "document.json": strToU8(JSON.stringify(doc)), mimetype: strToU8("application/vnd.tqorvane.diagram") });
  const [chooser] = await Promise.all([page.waitForEvent("filechooser"), page.getByRole("banner").getByRole("button", { name: "Open", exact: true }).click()]);
  await chooser.setFiles({ name: "elsewhere.tqorvane", mimeType: "application/octet-stream", buffer: Buffer.from(bytes) });
  await page.waitForFunction(() => document.querySelector(".status-copy")?.textContent === "Opened elsewhere.tqorvane");
}

test("the three exports download well-formed files of the page's size", async () => {
  const { page, errors, close } = await openEditor();
  try {
    await loadDocument(page, hostileDocument());

    const svg = await exportDownload(page, "file-export-svg");
    assert.equal(svg.name, "Test.svg");
    withFile(svg.bytes, "x.svg", (f) => execFileSync("xmllint", ["--noout", f]));
    const text = svg.bytes.toString("utf8");
    assert.match(text, /viewBox="0 0 1600 1100" width="1600" height="1100"/);
    assert.ok(text.includes("Ελληνικά 中文 العربية 😀"));
    assert.equal(await statusText(page), "Exported Test.svg");

    const png = await exportDownload(page, "file-export-png");
    assert.equal(png.name, "Test.png");
    assert.deepEqual(pngSize(png.bytes), { width: 3200, height: 2200 });
    const colours = withFile(png.bytes, "x.png", (f) => execFileSync("identify", ["-format", "%k", f]).toString());
    assert.ok(Number(colours) > 10, `the PNG has ${colours} colours`);

    const pdf = await exportDownload(page, "file-export-pdf");
    assert.equal(pdf.name, "Test.pdf");
    const info = withFile(pdf.bytes, "x.pdf", (f) => {
      execFileSync("qpdf", ["--check", f]);
      return execFileSync("pdfinfo", [f]).toString();
    });
    assert.match(info, /Pages:\s+1\n/);
    assert.match(info, /Page size:\s+1600 x 1100 pts/);
    assert.equal(await statusText(page), "Exported Test.pdf");
    assert.deepEqual(errors, []);
  } finally {
    await close();
  }
});

/**
 * The PDF as the PNG export's image placed on a page by pdf-lib's own PNG
 * embedding, at one point per two pixels: the same raster, and the page
 * size and placement a PDF export must have.
 */
async function pdfOfPng(png) {
  const pdf = await PDFDocument.create();
  const image = await pdf.embedPng(png);
  const width = image.width / 2;
  const height = image.height / 2;
  pdf.addPage([width, height]).drawImage(image, { x: 0, y: 0, width, height });
  return Buffer.from(await pdf.save());
}

/** The pixels of the first page rendered by poppler at 2 pixels per point, as a PNG file's bytes. */
function renderPdf(bytes) {
  return withFile(bytes, "x.pdf", (f) => {
    execFileSync("qpdf", ["--check", f]);
    execFileSync("pdftoppm", ["-r", "144", "-png", "-singlefile", f, f]);
    return readFileSync(f + ".png");
  });
}

/** How many pixels of two images differ. */
function differingPixels(a, b) {
  const dir = mkdtempSync(join(tmpdir(), "tq-export-"));
  try {
    writeFileSync(join(dir, "a.png"), a);
    writeFileSync(join(dir, "b.png"), b);
    const run = spawnSync("compare", ["-metric", "AE", join(dir, "a.png"), join(dir, "b.png"), "null:"], { encoding: "utf8" });
    return Number(run.stderr.trim().split(/\s/)[0]);
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

test("a PDF renders exactly as the PNG export placed on a page of its size", async () => {
  const { page, errors, close } = await openEditor();
  try {
    const hostile = hostileDocument();
    const transparent = { ...hostile, pages: [{ ...hostile.pages[0], background: "transparent" }] };
    const fractional = documentOf([shapeRecord("s_f", 10.3, 20.2, 60.15, 21, { text: "Odd" })], { width: 100.3, height: 50 });
    for (const [name, doc] of [["an opaque page", hostile], ["a transparent page", transparent], ["a frame of fractional pixels", fractional]]) {
      await loadDocument(page, doc);
      const png = (await exportDownload(page, "file-export-png")).bytes;
      const pdf = (await exportDownload(page, "file-export-pdf")).bytes;
      const expected = renderPdf(await pdfOfPng(png));
      const rendered = renderPdf(pdf);
      assert.deepEqual(pngSize(rendered), pngSize(expected), name);
      assert.equal(differingPixels(rendered, expected), 0, `${name}: the PDF renders otherwise`);
    }
    assert.deepEqual(errors, []);
  } finally {
    await close();
  }
});

/** n shapes 80 by 40 in rows of 80 and n connectors between neighbours: a page of 8,032 by 3,812 units at 5,000. */
function largeDocument(n) {
  const objects = [];
  for (let i = 0; i < n; i++) objects.push(shapeRecord(`s_${i}`, (i % 80) * 100, Math.floor(i / 80) * 60, 80, 40, { text: `Shape ${i}` }));
  for (let i = 0; i < n; i++) objects.push({ ...connectorRecord(`c_${i}`, `s_${i}`, `s_${(i + 1) % n}`), label: i % 5 === 0 ? `link ${i}` : "" });
  return documentOf(objects, { width: 8000, height: Math.ceil(n / 80) * 60 });
}

test("exporting a large page shows its progress in the status line, on screen, while the drawing goes on, before the final message", async () => {
  const { page, errors, close } = await openEditor();
  try {
    await loadDocument(page, largeDocument(5000));
    // Every text the status line takes, and the texts it held when a frame was drawn.
    await page.evaluate(() => {
      const line = document.querySelector(".status-copy");
      const seen = { texts: [line.textContent], drawn: [] };
      window.__statusSeen = seen;
      new MutationObserver(() => seen.texts.at(-1) !== line.textContent && seen.texts.push(line.textContent)).observe(line, {
        childList: true,
        characterData: true,
        subtree: true,
      });
      const frame = () => {
        if (seen.drawn.at(-1) !== line.textContent) seen.drawn.push(line.textContent);
        requestAnimationFrame(frame);
      };
      requestAnimationFrame(frame);
    });
    const pdf = await exportDownload(page, "file-export-pdf", 600_000);
    assert.equal(pdf.name, "Test.pdf");
    await page.waitForFunction(() => document.querySelector(".status-copy").textContent === "Exported Test.pdf");
    const { texts, drawn } = await page.evaluate(() => window.__statusSeen);
    const progress = texts.filter((t) => t.startsWith("Exporting Test.pdf: "));
    assert.ok(progress.length > 0, `the status line showed ${JSON.stringify(texts)}`);
    assert.ok(drawn.some((t) => t.startsWith("Exporting Test.pdf: ")), `the frames drawn showed ${JSON.stringify(drawn)}`);
    // The drawing itself is done in pieces with frames between them: the frames show it going on.
    const drawing = drawn.filter((t) => /^Exporting Test\.pdf: drawing the page \(\d+%\)…$/.test(t));
    assert.ok(drawing.length >= 3, `the frames drawn showed ${JSON.stringify(drawn)}`);
    assert.equal(texts.at(-1), "Exported Test.pdf");
    assert.deepEqual(errors, []);
  } finally {
    await close();
  }
});

test("a negative line width or font size never reaches the drawing, from a file or from the format panel", async () => {
  const { page, errors, close } = await openEditor();
  try {
    const negative = (o, strokeWidth, fontSize) => ({ ...o, style: { ...o.style, strokeWidth, fontSize } });
    const a = negative(shapeRecord("s_a", 100, 100, 160, 80, { text: "From elsewhere" }), -2, -5);
    const b = shapeRecord("s_b", 500, 300, 160, 80, { text: "Typed" });
    const c = negative({ ...connectorRecord("c_ab", "s_a", "s_b"), label: "link" }, -3, -4);
    await openFile(page, documentOf([a, b, c]));
    // Drawn as no line and the default sizes: 13 for shapes, 12 for labels.
    const fromFile = ["font-size=12", "font-size=13", "stroke-width=0", "stroke-width=1.75"];
    assert.deepEqual(widthsAndSizes((await exportDownload(page, "file-export-svg")).bytes.toString("utf8")), fromFile);
    assert.ok((await canvasWidthsAndSizes(page)).every((v) => !v.includes("=-")), `the canvas draws ${await canvasWidthsAndSizes(page)}`);

    // Negative entries in the panel fall back as the other unusable entries do.
    const at = await screenOf(page, { x: 580, y: 320 });
    await page.mouse.click(at.x, at.y);
    const panel = page.locator(".format-panel");
    await panel.getByLabel("Line width").fill("-2");
    await panel.getByLabel("Font size").fill("-5");
    const typed = (await currentObjects(page)).find((o) => o.id === "s_b");
    assert.deepEqual([typed.style.strokeWidth, typed.style.fontSize], [0, 13]);
    const svg = (await exportDownload(page, "file-export-svg")).bytes.toString("utf8");
    assert.deepEqual(widthsAndSizes(svg), ["font-size=12", "font-size=13", "stroke-width=0"]);
    assert.deepEqual(errors, []);
  } finally {
    await close();
  }
});

test("a fractional frame rounds the pixels up and keeps the PDF page exact; a PDF holds the current page only", async () => {
  const { page, close } = await openEditor();
  try {
    const doc = documentOf([], { width: 100.3, height: 50 });
    const other = { ...doc.pages[0], id: "p_other", width: 900, height: 900 };
    await loadDocument(page, { ...doc, pages: [other, doc.pages[0], { ...other, id: "p_third" }] });
    assert.deepEqual(pngSize((await exportDownload(page, "file-export-png")).bytes), { width: 201, height: 100 });
    const info = withFile((await exportDownload(page, "file-export-pdf")).bytes, "x.pdf", (f) => execFileSync("pdfinfo", [f]).toString());
    assert.match(info, /Pages:\s+1\n/);
    assert.match(info, /Page size:\s+100.5 x 50 pts/);
  } finally {
    await close();
  }
});

test("a page too large for a canvas is refused in the status line with a sentence, without a download", async () => {
  const { page, errors, close } = await openEditor();
  try {
    await loadDocument(page, documentOf([shapeRecord("s_far", 40000, 10, 100, 50, { text: "far" })]));
    let downloads = 0;
    page.on("download", () => downloads++);
    const refused = async (id) => {
      await menu(page, id);
      await page.waitForFunction(() => document.querySelector(".status-copy")?.textContent?.startsWith("Could not"));
      return statusText(page);
    };
    assert.equal(await refused("file-export-png"), "Could not export the diagram: it is too large for PNG.");
    // The SVG keeps the full size.
    const svg = await exportDownload(page, "file-export-svg");
    assert.match(svg.bytes.toString("utf8"), /width="40132" height="1122"/);
    assert.equal(await statusText(page), "Exported Test.svg");
    assert.equal(await refused("file-export-pdf"), "Could not export the diagram: it is too large for PDF.");
    assert.equal(downloads, 1);
    assert.deepEqual(errors, []);
  } finally {
    await close();
  }
});

test("Ctrl+P prints the drawing alone, cropped, on one sheet turned to its shape", async () => {
  const { page, close } = await openEditor();
  try {
    await page.evaluate(() => {
      window.__prints = 0;
      window.print = () => void window.__prints++;
    });
    // Taller than wide once cropped: portrait.
    const tall = documentOf([shapeRecord("s_1", 100, 100, 140, 64, { text: "Top shape" }), shapeRecord("s_2", 100, 700, 140, 64, { text: "Bottom shape" })]);
    await loadDocument(page, tall);
    await page.keyboard.press("Control+p");
    await page.waitForFunction(() => window.__prints === 1);
    const sheet = await page.evaluate(() => {
      const s = document.getElementById("print-sheet");
      const svg = s.querySelector("svg");
      return {
        orientation: s.dataset.orientation,
        hidden: s.getAttribute("aria-hidden"),
        viewBox: svg.getAttribute("viewBox"),
        width: svg.getAttribute("width"),
        role: svg.getAttribute("role"),
        label: svg.getAttribute("aria-label"),
        shown: getComputedStyle(s).display,
      };
    });
    assert.deepEqual(sheet, {
      orientation: "portrait",
      hidden: "true",
      viewBox: "60 60 220 744",
      width: null,
      role: "img",
      label: "Diagram",
      shown: "none",
    });

    await page.emulateMedia({ media: "print" });
    const pdf = await page.pdf({ preferCSSPageSize: true, printBackground: true });
    const { info, text } = withFile(pdf, "print.pdf", (f) => ({
      info: execFileSync("pdfinfo", [f]).toString(),
      text: execFileSync("pdftotext", [f, "-"]).toString(),
    }));
    assert.match(info, /Pages:\s+1\n/);
    const [, w, h] = info.match(/Page size:\s+([\d.]+) x ([\d.]+) pts/);
    assert.ok(Number(h) > Number(w), `portrait page ${w} x ${h}`);
    assert.match(text, /Top shape/);
    assert.match(text, /Bottom shape/);
    assert.doesNotMatch(text, /Exported|Draw a shape|Page 1/);
    await page.emulateMedia({ media: "screen" });

    // A wide drawing prints landscape, on the same sheet.
    await loadDocument(page, documentOf([shapeRecord("s_w", 0, 0, 800, 100, { text: "Wide" })]));
    await page.keyboard.press("Control+p");
    await page.waitForFunction(() => window.__prints === 2);
    const again = await page.evaluate(() => ({
      sheets: document.querySelectorAll("#print-sheet").length,
      orientation: document.getElementById("print-sheet").dataset.orientation,
    }));
    assert.deepEqual(again, { sheets: 1, orientation: "landscape" });
    await page.emulateMedia({ media: "print" });
    const wide = withFile(await page.pdf({ preferCSSPageSize: true, printBackground: true }), "wide.pdf", (f) => ({
      info: execFileSync("pdfinfo", [f]).toString(),
      text: execFileSync("pdftotext", [f, "-"]).toString(),
    }));
    assert.match(wide.info, /Pages:\s+1\n/);
    const [, ww, wh] = wide.info.match(/Page size:\s+([\d.]+) x ([\d.]+) pts/);
    assert.ok(Number(ww) > Number(wh), `landscape page ${ww} x ${wh}`);
    assert.match(wide.text, /Wide/);
    await page.emulateMedia({ media: "screen" });
  } finally {
    await close();
  }
});
