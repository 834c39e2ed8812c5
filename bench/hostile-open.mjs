// Opening benchmark for documents that are small as files and ask much of the
// editor (tests/e2e/hostile-documents.mjs): one word of many letters, a
// connector's label of as many characters in words (one line), a text of as
// many characters in short words, many shapes in one place, many pages.
// For each, at several sizes so that the growth shows, the time from the
// file's bytes handed over to the end of the first frame that shows it (or
// that shows the reader's refusal in the status line), and the longest time
// between two frames meanwhile; beside it, as the reference, an ordinary
// document of the same file size (shapes with short texts on a grid, each
// joined to the one before), opened the same way.
//
// In headless Chromium (the plain web page, through its file picker) and in
// the real window (a file handed to the application), one page each, the
// documents opened one after another, each after a small one that clears
// what the last one showed.
//
// A second table holds files whose structure outweighs their bytes (arrays
// nested millions deep, millions of empty objects or of zeros where objects
// belong) and archives whose central directory lists one document of 128 MiB
// many times, with files just within the reader's bounds on structure. Each
// is opened in a fresh page (a new browser context, or a new application),
// so that the peak resident memory of the page's process (VmHWM) is its own;
// beside it, as the reference, a document at the bounds as the editor writes
// it (100,000 shapes and layers, pretty-printed), opened the same way.
//
// Usage: npx vite build (and, for the window, the native build), then
//   node bench/hostile-open.mjs [--target chromium|window[,...]] [--runs 3] [--only "one word,label of"]
//   (--only "nested,listed,objects,zeros,at the bounds" runs the second table alone)
import { execSync } from "node:child_process";
import { dirname, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { startChromium } from "./drive-chromium.mjs";
import { startWindow } from "./drive-window.mjs";
import {
  documentFile,
  emptyObjectsText,
  longLabelDocument,
  longTextDocument,
  longWordDocument,
  nestedArraysText,
  ordinaryDocumentOfSize,
  pagesDocument,
  repeatedEntryArchive,
  stackedShapesDocument,
  textFile,
  zeroObjectsText,
} from "../tests/e2e/hostile-documents.mjs";

const root = resolve(dirname(fileURLToPath(import.meta.url)), "..");
const arg = (name, fallback) => {
  const i = process.argv.indexOf(name);
  return i > 0 ? process.argv[i + 1] : fallback;
};
const TARGETS = arg("--target", "chromium,window").split(",");
const RUNS = Number(arg("--runs", "3"));
/** Only the documents whose label holds one of these texts (comma-separated), when given. */
const ONLY = arg("--only", "").split(",");
const VIEWPORT = { width: 1600, height: 1000 };
/** An open that has shown nothing after this long is reported as a hang. */
const HANG_MS = 150000;

const tooLarge = (what) => `This diagram is too large to open: ${what}.`;
const OBJECTS_ON_A_PAGE = tooLarge("one of its pages has more than 25,000 shapes and connectors");
const TEXT = tooLarge("one of its texts is longer than 1,000,000 characters");
const PAGES = tooLarge("it has more than 1,000 pages");

/** The documents, each with what shows it: a selector, or the status line of its refusal. */
const ROWS = [
  ...[1e3, 1e4, 1e5, 1e6].map((n) => ({
    label: `one word of ${n.toLocaleString("en")} letters`,
    make: (tag) => longWordDocument(n, tag),
    shows: (tag) => ({ selector: `[data-shape-id="s${tag}"] text` }),
  })),
  ...[1e3, 1e4, 1e5, 1e6].map((n) => ({
    label: `a label of ${n.toLocaleString("en")} characters of words`,
    make: (tag) => longLabelDocument(n, tag, true),
    shows: (tag) => ({ selector: `[data-connector-id="c${tag}"] text` }),
  })),
  ...[1e4, 1e5, 1e6, 1e7].map((n) => ({
    label: `${n.toLocaleString("en")} characters of short words`,
    make: (tag) => longTextDocument(n, tag),
    shows: (tag) => (n > 1e6 ? { status: TEXT } : { selector: `[data-shape-id="s${tag}"] text` }),
  })),
  ...[1e4, 25e3, 1e5, 1e6].map((n) => ({
    label: `${n.toLocaleString("en")} shapes in one place`,
    make: (tag) => stackedShapesDocument(n, tag),
    shows: (tag) => (n > 25e3 ? { status: OBJECTS_ON_A_PAGE } : { selector: `[data-shape-id="s${tag}_${n - 1}"]` }),
  })),
  ...[1e3, 1e4, 2e5].map((n) => ({
    label: `${n.toLocaleString("en")} pages`,
    make: () => pagesDocument(n),
    shows: () => (n > 1e3 ? { status: PAGES } : { selector: `.page-tab:nth-child(${n})` }),
  })),
];

const NOT_A_DIAGRAM = "This file is not a TQ Orvane diagram.";
const VALUES = tooLarge("its document holds more than 4,200,000 values");
const LARGER = tooLarge("its document is larger than 128 MiB");
const OPENED = (name) => `Opened ${name}`;

/**
 * Files whose structure or central directory asks much, each with its bytes
 * (built once) and the status line that ends its open: the refusal, or the
 * note that it opened.
 */
const STRUCTURE_ROWS = [
  ...[10, 100, 1000, 65535].map((n) => ({ label: `document of 128 MiB listed ${n.toLocaleString("en")} times`, bytes: () => repeatedEntryArchive(n), status: () => LARGER })),
  ...[63, 4 * 1024 * 1024, 64_000_000].map((n) => ({
    label: `arrays nested ${n.toLocaleString("en")} deep`,
    bytes: () => textFile(nestedArraysText(n)),
    status: (name) => (n > 63 ? NOT_A_DIAGRAM : OPENED(name)),
  })),
  ...[4_199_997, 4_400_000, 44_000_000].map((n) => ({
    label: `${n.toLocaleString("en")} empty objects`,
    bytes: () => textFile(emptyObjectsText(n)),
    // The document, its format, the list and the objects.
    status: (name) => (n + 3 > 4_200_000 ? VALUES : OPENED(name)),
  })),
  ...[24_000, 6_400_000, 64_000_000].map((n) => ({
    label: `${n.toLocaleString("en")} zeros where objects belong`,
    bytes: () => textFile(zeroObjectsText(n)),
    // The document, its format, pages, the page, layers, the layer, objects and the zeros.
    status: (name) => (n + 7 > 4_200_000 ? VALUES : OPENED(name)),
  })),
];

/**
 * A document at the bounds as the editor writes it: four pages of 24,999
 * shapes with every field, pretty-printed.
 */
function documentAtTheBounds() {
  const style = { fill: "#ffffff", stroke: "#1f2937", strokeWidth: 1.5, fontFamily: "Inter, sans-serif", fontSize: 13, fontWeight: 500, fontStyle: "normal", color: "#1f2937", align: "center" };
  const pages = Array.from({ length: 4 }, (_, p) => ({
    id: `p_${p}`,
    name: `Page ${p + 1}`,
    width: 1600,
    height: 1100,
    background: "#f7f4ee",
    grid: { size: 16, visible: true, snap: true },
    guides: true,
    layers: [
      {
        id: `l_${p}`,
        name: "Layer 1",
        visible: true,
        locked: false,
        objects: Array.from({ length: 24_999 }, (_, i) => ({
          type: "shape",
          id: `s_${p}_${i.toString(36)}k3x9qz`,
          kind: "round-rect",
          x: (i % 100) * 160,
          y: Math.floor(i / 100) * 80,
          w: 140,
          h: 64,
          rotation: 0,
          text: `Step ${i}`,
          style,
        })),
      },
    ],
  }));
  const doc = { format: "tqorvane", version: 1, appVersion: "0.1.4", pages, currentPageId: "p_0" };
  return { bytes: textFile(JSON.stringify(doc, null, 2)), selector: `[data-shape-id="s_0_0k3x9qz"]` };
}

/** Opens the bytes in a fresh page; answers the time, the longest frame gap and the peak of the page's process. */
async function measureFresh(target, bytes, name, selector, status) {
  const p = await target.openPage();
  try {
    // A page that shows nothing in time, or whose process is lost, counts as a hang.
    const ms = await Promise.race([p.open(bytes, name, selector, status).catch(() => Infinity), new Promise((ok) => setTimeout(() => ok(Infinity), HANG_MS))]);
    const gap = Number.isFinite(ms) ? await p.lastOpenFrameGap() : Infinity;
    return { ms, gap, peak: p.peak() };
  } finally {
    await Promise.race([p.close(), new Promise((ok) => setTimeout(ok, 10000))]);
  }
}

const mb = (bytes) => (bytes / 1e6).toFixed(0);

async function structureTable(target) {
  const rows = STRUCTURE_ROWS.filter((r) => ONLY.some((part) => r.label.includes(part)));
  if (rows.length === 0 && !ONLY.some((part) => "at the bounds".includes(part))) return;
  console.log(`
${target.name}: files whose structure or central directory asks much, each in a fresh page, against a document at the bounds`);
  const reference = documentAtTheBounds();
  const refRuns = [];
  for (let r = 0; r < RUNS; r++) refRuns.push(await measureFresh(target, reference.bytes, "bounds.tqorvane", reference.selector, null));
  const refMs = median(refRuns.map((x) => x.ms));
  const refPeak = median(refRuns.map((x) => x.peak?.hwm ?? NaN));
  console.log(
    `${"document".padEnd(44)} ${"file".padStart(11)} ${"outcome".padStart(8)} ${"first frame".padStart(11)} ${"gap".padStart(6)} ${"peak MB".padStart(8)}   ` +
      `${"time ratio".padStart(10)} ${"peak ratio".padStart(10)}`,
  );
  console.log(
    `${"a document at the bounds (reference)".padEnd(44)} ${(reference.bytes.length.toLocaleString("en") + " B").padStart(11)} ${"opened".padStart(8)} ` +
      `${f(refMs).padStart(11)} ${f(median(refRuns.map((x) => x.gap))).padStart(6)} ${mb(refPeak).padStart(8)}   ${"1.00".padStart(10)} ${"1.00".padStart(10)}`,
  );
  for (const row of rows) {
    const bytes = row.bytes();
    const name = "structure.tqorvane";
    const runs = [];
    for (let r = 0; r < RUNS; r++) {
      const run = await measureFresh(target, bytes, name, null, row.status(name));
      runs.push(run);
      // A file that hangs the page is not opened again.
      if (!Number.isFinite(run.ms)) break;
    }
    const ms = median(runs.map((x) => x.ms));
    const peak = median(runs.map((x) => x.peak?.hwm ?? NaN));
    const outcome = !Number.isFinite(ms) ? "hang" : row.status(name) === OPENED(name) ? "opened" : "refused";
    console.log(
      `${row.label.padEnd(44)} ${(bytes.length.toLocaleString("en") + " B").padStart(11)} ${outcome.padStart(8)} ${f(ms).padStart(11)} ` +
        `${f(median(runs.map((x) => x.gap))).padStart(6)} ${mb(peak).padStart(8)}   ${(ms / refMs).toFixed(2).padStart(10)} ${(peak / refPeak).toFixed(2).padStart(10)}`,
    );
  }
}

/** How the ordinary document of `bytes` shows: its first shape (the view starts there), or the refusal of a page too full. */
function ordinary(bytes, tag) {
  const doc = ordinaryDocumentOfSize(bytes, tag);
  const objects = doc.pages[0].layers[0].objects;
  return { doc, shows: objects.length > 25e3 ? { status: OBJECTS_ON_A_PAGE } : { selector: `[data-shape-id="${objects[0].id}"]` } };
}

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

/** Opens a small document first, so that what the measured one shows is its own. */
async function measure(p, bytes, name, shows, k) {
  const sep = `sep-${k}`;
  await p.open(documentFile(longWordDocument(3, sep)), `${sep}.tqorvane`, null, `Opened ${sep}.tqorvane`);
  const status = shows.status ?? null;
  const ms = await Promise.race([p.open(bytes, name, shows.selector ?? null, status), new Promise((ok) => setTimeout(() => ok(Infinity), HANG_MS))]);
  if (!Number.isFinite(ms)) throw new Error(`${name}: nothing shown within ${HANG_MS / 1000} s`);
  return { ms, gap: await p.lastOpenFrameGap(), refused: status !== null };
}

const f = (x) => (Number.isFinite(x) ? x.toFixed(0) : "-");

const STARTERS = {
  chromium: () => startChromium({ root, viewport: VIEWPORT }),
  window: () => startWindow({ root, viewport: VIEWPORT }),
};

console.log(`uptime: ${execSync("uptime").toString().trim()}`);
console.log(`${RUNS} runs each, medians in ms; the time runs from the bytes handed over to the end of the first frame that shows the`);
console.log(`document (or its refusal); "gap" is the longest time between two frames meanwhile.`);
let k = 0;
for (const name of TARGETS) {
  if (!STARTERS[name]) throw new Error(`unknown target ${name}`);
  const target = await STARTERS[name]();
  try {
    await structureTable(target);
    if (!ROWS.some((r) => ONLY.some((part) => r.label.includes(part)))) continue;
    const p = await target.openPage();
    try {
      console.log(`\n${target.name}`);
      console.log(
        `${"document".padEnd(40)} ${"file".padStart(11)} ${"outcome".padStart(8)} ${"first frame".padStart(11)} ${"gap".padStart(6)}   ` +
          `${"reference".padStart(9)} ${"outcome".padStart(8)} ${"gap".padStart(6)} ${"ratio".padStart(6)}`,
      );
      for (const row of ROWS.filter((r) => ONLY.some((part) => r.label.includes(part)))) {
        const size = documentFile(row.make("")).length;
        const runs = [];
        const refs = [];
        for (let r = 0; r < RUNS; r++) {
          const tag = `h${k++}`;
          runs.push(await measure(p, documentFile(row.make(tag)), `${tag}.tqorvane`, row.shows(tag), k));
          const refTag = `r${k++}`;
          const ref = ordinary(size, refTag);
          refs.push(await measure(p, documentFile(ref.doc), `${refTag}.tqorvane`, ref.shows, k));
        }
        const ms = median(runs.map((x) => x.ms));
        const refMs = median(refs.map((x) => x.ms));
        const outcome = (xs) => (xs[0].refused ? "refused" : "opened");
        console.log(
          `${row.label.padEnd(40)} ${(size.toLocaleString("en") + " B").padStart(11)} ${outcome(runs).padStart(8)} ${f(ms).padStart(11)} ${f(median(runs.map((x) => x.gap))).padStart(6)}   ` +
            `${f(refMs).padStart(9)} ${outcome(refs).padStart(8)} ${f(median(refs.map((x) => x.gap))).padStart(6)} ${(ms / refMs).toFixed(2).padStart(6)}`,
        );
      }
    } finally {
      await p.close();
    }
  } finally {
    await target.stop();
  }
}
console.log(`\nuptime: ${execSync("uptime").toString().trim()}`);
