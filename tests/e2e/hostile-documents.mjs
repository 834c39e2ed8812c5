// Documents that are small as files and ask much of the editor: one word of
// many letters, a long label, a long text of short words, many objects in one
// place, many pages, many layers. Shared by the browser tests and the opening
// benchmark. Each is compact JSON in a ".tqorvane" archive, as the reader's
// defaults fill in everything a record leaves out.
import { strToU8, zipSync } from "fflate";

const LETTERS = "abcdefghijklmnopqrstuvwxyz";

/** `n` characters of `pattern` repeated. */
function filled(pattern, n) {
  return pattern.repeat(Math.ceil(n / pattern.length)).slice(0, n);
}

const onePage = (objects) => ({ format: "tqorvane", pages: [{ id: "p", layers: [{ id: "l", objects }] }] });

/** One shape whose text is one word of `n` letters. */
export function longWordDocument(n) {
  return onePage([{ id: "s", x: 300, y: 200, text: filled(LETTERS, n) }]);
}

/** One shape whose text is `n` characters of short words. */
export function longTextDocument(n) {
  return onePage([{ id: "s", x: 300, y: 200, text: filled("lorem ipsum dolor sit amet ", n) }]);
}

/** Two shapes joined by a connector whose label is one word of `n` letters. */
export function longLabelDocument(n) {
  return onePage([
    { id: "a", x: 100, y: 200 },
    { id: "b", x: 700, y: 200 },
    { type: "connector", id: "c", from: { shapeId: "a" }, to: { shapeId: "b" }, label: filled(LETTERS, n) },
  ]);
}

/** `n` shapes of nothing but an identifier, so all in the same place. */
export function stackedShapesDocument(n) {
  return onePage(Array.from({ length: n }, (_, i) => ({ id: "s" + i })));
}

/** `n` pages of nothing. */
export function pagesDocument(n) {
  return { format: "tqorvane", pages: Array.from({ length: n }, () => ({})) };
}

/** One page of `n` layers of nothing. */
export function layersDocument(n) {
  return { format: "tqorvane", pages: [{ id: "p", layers: Array.from({ length: n }, () => ({})) }] };
}

/** `n` shapes with short texts on a grid, each joined to the one before. */
function gridObjects(n) {
  const objects = [];
  for (let i = 0; i < n; i++) {
    objects.push({ id: "s" + i, x: (i % 50) * 200, y: Math.floor(i / 50) * 120, text: "Step " + i });
    if (i > 0) objects.push({ type: "connector", id: "c" + i, from: { shapeId: "s" + (i - 1) }, to: { shapeId: "s" + i } });
  }
  return objects;
}

/**
 * An ordinary document about `bytes` long as a file: shapes with short texts
 * on a grid, each joined to the one before. The reference for the opening
 * benchmark, as large as the file it stands beside.
 */
export function ordinaryDocumentOfSize(bytes) {
  const sample = 1000;
  const perShape = documentFile(onePage(gridObjects(sample))).length / sample;
  return onePage(gridObjects(Math.max(1, Math.round(bytes / perShape))));
}

/** The bytes of a ".tqorvane" file holding the document (compact JSON, then the media type). */
export function documentFile(doc) {
  return zipSync({ "document.json": strToU8(JSON.stringify(doc)), mimetype: strToU8("application/vnd.tqorvane.diagram") });
}
