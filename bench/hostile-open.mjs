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
// Usage: npx vite build (and, for the window, the native build), then
//   node bench/hostile-open.mjs [--target chromium|window[,...]] [--runs 3] [--only "one word,label of"]
import { execSync } from "node:child_process";
import { dirname, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { startChromium } from "./drive-chromium.mjs";
import { startWindow } from "./drive-window.mjs";
import {
  documentFile,
  longLabelDocument,
  longTextDocument,
  longWordDocument,
  ordinaryDocumentOfSize,
  pagesDocument,
  stackedShapesDocument,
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
