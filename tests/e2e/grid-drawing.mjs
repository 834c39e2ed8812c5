// The large drawing of the editor benchmarks and browser flows: n rectangles
// of 140 × 64 at a pitch of 200 × 120, 100 to a row, and n straight
// connectors, each joining a rectangle to the next one (the last to the first),
// as a document and as the bytes of a ".tqorvane" file.
import { strToU8, zipSync } from "fflate";
import { connectorRecord, documentOf, shapeRecord } from "./harness.mjs";

export const GRID = Object.freeze({ cols: 100, w: 140, h: 64, pitchX: 200, pitchY: 120 });

/** The identifier of shape i; `tag` keeps the drawings of different sizes apart. */
export const shapeId = (tag, i) => `s${tag}_${i}`;

/** The box of shape i in page units. */
export function shapeBox(i) {
  return { x: (i % GRID.cols) * GRID.pitchX, y: Math.floor(i / GRID.cols) * GRID.pitchY, w: GRID.w, h: GRID.h };
}

/** The centre of shape i in page units. */
export function shapeCentre(i) {
  const b = shapeBox(i);
  return { x: b.x + b.w / 2, y: b.y + b.h / 2 };
}

/** The grid drawing of n shapes and n connectors; the page is the drawing's size plus a margin. */
export function gridDocument(n, tag = String(n)) {
  const objects = [];
  for (let i = 0; i < n; i++) {
    const b = shapeBox(i);
    objects.push(shapeRecord(shapeId(tag, i), b.x, b.y, b.w, b.h, { text: `Shape ${i}` }));
  }
  for (let i = 0; i < n; i++) objects.push(connectorRecord(`c${tag}_${i}`, shapeId(tag, i), shapeId(tag, (i + 1) % n), "straight"));
  const rows = Math.ceil(n / GRID.cols);
  return documentOf(objects, { width: Math.min(n, GRID.cols) * GRID.pitchX + 100, height: rows * GRID.pitchY + 100 });
}

/** The bytes of a ".tqorvane" file holding the document: document.json, then mimetype. */
export function documentFileBytes(doc) {
  return zipSync({
    "document.json": strToU8(JSON.stringify(doc, null, 2)),
    mimetype: strToU8("application/vnd.tqorvane.diagram"),
  });
}
