// Long-line benchmark: what one line of text costs the web engine drawn whole
// (one text node) and drawn in runs of 32 characters (a text node each, as
// the canvas and the SVG writer draw a line longer than the whole-line
// length), at several lengths, so that the length up to which a line is drawn
// whole can be read off. Two kinds of line: one word of letters, and short
// words with blanks (a long label).
//
// For each, in the editor's page: "layout" is the time to add an SVG text
// element to the page and have its box (the layout alone), "draw" the time
// from adding it to the end of the next frame (layout and paint), "zoom" the
// time from scaling the group that holds it to the end of the next frame (a
// zoom step of the canvas); "image"
// is the time to rasterise a standalone SVG document holding the line at twice
// its size on a drawing surface, as the PNG and PDF exports do. Every run uses
// a text of its own, so that no cache of the engine answers for it.
//
// Usage: npx vite build (and, for the window, the native build), then
//   node bench/long-lines.mjs [--target chromium|window[,...]] [--runs 5] [--lengths 128,1000,...]
import { execSync } from "node:child_process";
import { dirname, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { startChromium } from "./drive-chromium.mjs";
import { startWindow } from "./drive-window.mjs";

const root = resolve(dirname(fileURLToPath(import.meta.url)), "..");
const arg = (name, fallback) => {
  const i = process.argv.indexOf(name);
  return i > 0 ? process.argv[i + 1] : fallback;
};
const TARGETS = arg("--target", "chromium,window").split(",");
const RUNS = Number(arg("--runs", "5"));
const LENGTHS = arg("--lengths", "128,256,512,1000,2000,4000,8000,16000,32000").split(",").map(Number);
const VIEWPORT = { width: 1600, height: 1000 };

/** Run in the page: the times of one line drawn and rasterised, whole or in runs. */
async function measureLine({ text, runs }) {
  const NS = "http://www.w3.org/2000/svg";
  const frameEnd = () => new Promise((ok) => requestAnimationFrame(() => setTimeout(ok, 0)));
  const pieces = [];
  if (runs) for (let i = 0; i < text.length; i += 32) pieces.push(text.slice(i, i + 32));
  else pieces.push(text);

  // Drawn in the page.
  const svg = document.createElementNS(NS, "svg");
  svg.setAttribute("width", "1600");
  svg.setAttribute("height", "200");
  svg.style.cssText = "position: fixed; left: 0; top: 0; z-index: 100000; pointer-events: none";
  const line = document.createElementNS(NS, "text");
  for (const [k, v] of Object.entries({ x: "800", y: "100", "text-anchor": "middle", "dominant-baseline": "central", "font-family": "system-ui, 'Segoe UI', sans-serif", "font-size": "13" })) {
    line.setAttribute(k, v);
  }
  for (const p of pieces) line.appendChild(document.createTextNode(p));
  const group = document.createElementNS(NS, "g");
  group.appendChild(line);
  svg.appendChild(group);
  await frameEnd();
  let t0 = performance.now();
  document.body.appendChild(svg);
  line.getBBox();
  const layout = performance.now() - t0;
  await frameEnd();
  const draw = performance.now() - t0;
  // A zoom step of the canvas: the group holding the line scaled.
  t0 = performance.now();
  group.setAttribute("transform", "scale(1.08)");
  await frameEnd();
  const zoom = performance.now() - t0;
  svg.remove();
  await frameEnd();

  // Rasterised as an image, as the exports do.
  const esc = (s) => s.replace(/&/g, "&amp;").replace(/</g, "&lt;");
  const content = runs ? pieces.map((p) => `<tspan>${esc(p)}</tspan>`).join("") : esc(text);
  const doc =
    `<?xml version="1.0" encoding="UTF-8"?>\n<svg xmlns="${NS}" viewBox="0 0 1600 200" width="1600" height="200">\n` +
    `<text x="800" y="100" text-anchor="middle" dominant-baseline="middle" font-family="system-ui, 'Segoe UI', sans-serif" font-size="13" fill="#12233f">${content}</text>\n</svg>`;
  t0 = performance.now();
  const url = URL.createObjectURL(new Blob([doc], { type: "image/svg+xml" }));
  const image = new Image();
  await new Promise((ok, fail) => {
    image.onload = ok;
    image.onerror = () => fail(new Error("the image did not load"));
    image.src = url;
  });
  const canvas = document.createElement("canvas");
  canvas.width = 3200;
  canvas.height = 400;
  const c = canvas.getContext("2d");
  c.drawImage(image, 0, 0, 3200, 400);
  c.getImageData(0, 0, 1, 1);
  const image_ = performance.now() - t0;
  URL.revokeObjectURL(url);
  return { layout, draw, zoom, image: image_ };
}

const LETTERS = "abcdefghijklmnopqrstuvwxyz";
const WORDS = "lorem ipsum dolor sit amet consectetur adipiscing elit ";
let serial = 0;
/** A text of `n` characters, of a kind, starting with a tag of its own. */
function line(kind, n) {
  const pattern = kind === "word" ? LETTERS : WORDS;
  const tag = "t" + (serial++).toString(36) + (kind === "word" ? "" : " ");
  return (tag + pattern.repeat(Math.ceil(n / pattern.length))).slice(0, n);
}

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const f = (x) => x.toFixed(1);

const STARTERS = {
  chromium: () => startChromium({ root, viewport: VIEWPORT }),
  window: () => startWindow({ root, viewport: VIEWPORT }),
};

console.log(`uptime: ${execSync("uptime").toString().trim()}`);
console.log(`${RUNS} runs each, medians in ms: "layout" to the line's box, "draw" to the end of the frame that shows the line,`);
console.log(`"zoom" to the end of the frame after the line's group is scaled, "image" to its rasterised SVG image;`);
console.log(`"whole" as one text node, "runs" in runs of 32 characters.`);
for (const name of TARGETS) {
  if (!STARTERS[name]) throw new Error(`unknown target ${name}`);
  const target = await STARTERS[name]();
  try {
    const p = await target.openPage();
    try {
      console.log(`\n${target.name}`);
      console.log(
        `${"line".padEnd(12)} ${"characters".padStart(10)}   ${"layout whole".padStart(12)} ${"layout runs".padStart(11)}   ` +
          `${"draw whole".padStart(10)} ${"draw runs".padStart(10)}   ${"zoom whole".padStart(10)} ${"zoom runs".padStart(10)}   ` +
          `${"image whole".padStart(11)} ${"image runs".padStart(10)}`,
      );
      for (const kind of ["word", "words"]) {
        for (const n of LENGTHS) {
          const whole = [];
          const runs = [];
          // A first run of each warms the engine up and is not counted.
          for (let r = 0; r <= RUNS; r++) {
            const a = await p.eval(measureLine, { text: line(kind, n), runs: false });
            const b = await p.eval(measureLine, { text: line(kind, n), runs: true });
            if (r > 0) {
              whole.push(a);
              runs.push(b);
            }
          }
          console.log(
            `${(kind === "word" ? "one word" : "short words").padEnd(12)} ${n.toLocaleString("en").padStart(10)}   ` +
              `${f(median(whole.map((x) => x.layout))).padStart(12)} ${f(median(runs.map((x) => x.layout))).padStart(11)}   ` +
              `${f(median(whole.map((x) => x.draw))).padStart(10)} ${f(median(runs.map((x) => x.draw))).padStart(10)}   ` +
              `${f(median(whole.map((x) => x.zoom))).padStart(10)} ${f(median(runs.map((x) => x.zoom))).padStart(10)}   ` +
              `${f(median(whole.map((x) => x.image))).padStart(11)} ${f(median(runs.map((x) => x.image))).padStart(10)}`,
          );
        }
      }
    } finally {
      await p.close();
    }
  } finally {
    await target.stop();
  }
}
console.log(`\nuptime: ${execSync("uptime").toString().trim()}`);
