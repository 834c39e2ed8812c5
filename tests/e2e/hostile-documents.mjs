// Documents that are small as files and ask much of the editor: one word of
// many letters, a long label, a long text of short words, many objects in one
// place, many pages, many layers. Shared by the browser tests and the opening
// benchmark. Each is compact JSON in a ".tqorvane" archive, as the reader's
// defaults fill in everything a record leaves out. `tag` keeps documents
// opened one after another apart, in their identifiers and their texts.
import { crc32, deflateRawSync } from "node:zlib";
import { strToU8, zipSync } from "fflate";

const LETTERS = "abcdefghijklmnopqrstuvwxyz";

/** `n` characters of `pattern` repeated. */
function filled(pattern, n) {
  return pattern.repeat(Math.ceil(n / pattern.length)).slice(0, n);
}

const onePage = (objects) => ({ format: "tqorvane", pages: [{ id: "p", layers: [{ id: "l", objects }] }] });

/** One shape, "s" and the tag, whose text is one word of `n` letters (beginning with the tag). */
export function longWordDocument(n, tag = "") {
  return onePage([{ id: "s" + tag, x: 300, y: 200, text: (tag + filled(LETTERS, n)).slice(0, n) }]);
}

/** One shape, "s" and the tag, whose text is `n` characters of short words (the first being the tag). */
export function longTextDocument(n, tag = "") {
  return onePage([{ id: "s" + tag, x: 300, y: 200, text: (tag + " " + filled("lorem ipsum dolor sit amet ", n)).slice(0, n) }]);
}

/**
 * Two shapes joined by a connector, "c" and the tag, whose label is one word
 * of `n` letters (beginning with the tag), or with `words` `n` characters of
 * short words (the first being the tag).
 */
export function longLabelDocument(n, tag = "", words = false) {
  const label = words ? tag + " " + filled("lorem ipsum dolor sit amet ", n) : tag + filled(LETTERS, n);
  return onePage([
    { id: "a" + tag, x: 100, y: 200 },
    { id: "b" + tag, x: 700, y: 200 },
    { type: "connector", id: "c" + tag, from: { shapeId: "a" + tag }, to: { shapeId: "b" + tag }, label: label.slice(0, n) },
  ]);
}

/** `n` shapes of nothing but an identifier ("s", the tag, "_" and a number), so all in the same place. */
export function stackedShapesDocument(n, tag = "") {
  return onePage(Array.from({ length: n }, (_, i) => ({ id: `s${tag}_${i}` })));
}

/** `n` pages of nothing. */
export function pagesDocument(n) {
  return { format: "tqorvane", pages: Array.from({ length: n }, () => ({})) };
}

/** One page of `n` layers of nothing. */
export function layersDocument(n) {
  return { format: "tqorvane", pages: [{ id: "p", layers: Array.from({ length: n }, () => ({})) }] };
}

/** `n` shapes ("s", the tag, "_" and a number) with short texts on a grid, each joined to the one before. */
function gridObjects(n, tag) {
  const objects = [];
  for (let i = 0; i < n; i++) {
    objects.push({ id: `s${tag}_${i}`, x: (i % 50) * 200, y: Math.floor(i / 50) * 120, text: "Step " + i });
    if (i > 0) objects.push({ type: "connector", id: `c${tag}_${i}`, from: { shapeId: `s${tag}_${i - 1}` }, to: { shapeId: `s${tag}_${i}` } });
  }
  return objects;
}

/**
 * An ordinary document about `bytes` long as a file: shapes with short texts
 * on a grid, each joined to the one before. The reference for the opening
 * benchmark, as large as the file it stands beside.
 */
export function ordinaryDocumentOfSize(bytes, tag = "") {
  const sample = 1000;
  const perShape = documentFile(onePage(gridObjects(sample, tag))).length / sample;
  return onePage(gridObjects(Math.max(1, Math.round(bytes / perShape)), tag));
}

/** The bytes of a ".tqorvane" file holding the document (compact JSON, then the media type). */
export function documentFile(doc) {
  return zipSync({ "document.json": strToU8(JSON.stringify(doc)), mimetype: strToU8("application/vnd.tqorvane.diagram") });
}

/** The bytes of a ".tqorvane" file whose "document.json" holds `text` as it stands. */
export function textFile(text) {
  return zipSync({ "document.json": [strToU8(text), { level: 9 }], mimetype: strToU8("application/vnd.tqorvane.diagram") });
}

const LARGEST_DOCUMENT = 128 * 1024 * 1024;

/**
 * An archive whose central directory lists one "document.json" record `copies`
 * times: a document of nothing but blanks after "{}", 128 MiB as it is
 * declared and inflates, each record pointing at the same compressed data
 * (about 130 KB).
 */
export function repeatedEntryArchive(copies) {
  const text = new Uint8Array(LARGEST_DOCUMENT).fill(0x20);
  text.set(strToU8('{"format":"tqorvane"}'));
  const data = deflateRawSync(text, { level: 9 });
  const name = strToU8("document.json");
  const local = new Uint8Array(30 + name.length + data.length);
  const lv = new DataView(local.buffer);
  lv.setUint32(0, 0x04034b50, true);
  lv.setUint16(4, 20, true);
  lv.setUint16(8, 8, true);
  lv.setUint32(14, crc32(text), true);
  lv.setUint32(18, data.length, true);
  lv.setUint32(22, text.length, true);
  lv.setUint16(26, name.length, true);
  local.set(name, 30);
  local.set(data, 30 + name.length);
  const record = new Uint8Array(46 + name.length);
  const rv = new DataView(record.buffer);
  rv.setUint32(0, 0x02014b50, true);
  rv.setUint16(4, 20, true);
  rv.setUint16(6, 20, true);
  rv.setUint16(10, 8, true);
  rv.setUint32(16, crc32(text), true);
  rv.setUint32(20, data.length, true);
  rv.setUint32(24, text.length, true);
  rv.setUint16(28, name.length, true);
  record.set(name, 46);
  const out = new Uint8Array(local.length + copies * record.length + 22);
  out.set(local);
  for (let i = 0; i < copies; i++) out.set(record, local.length + i * record.length);
  const ev = new DataView(out.buffer, local.length + copies * record.length);
  ev.setUint32(0, 0x06054b50, true);
  ev.setUint16(8, copies, true);
  ev.setUint16(10, copies, true);
  ev.setUint32(12, copies * record.length, true);
  ev.setUint32(16, local.length, true);
  return out;
}

/** A document holding, under a field the reader does not know, arrays nested `depth` deep. */
export function nestedArraysText(depth) {
  return `{"format":"tqorvane","notes":${"[".repeat(depth)}${"]".repeat(depth)}}`;
}

/** A document holding, under a field the reader does not know, `n` empty objects. */
export function emptyObjectsText(n) {
  return `{"format":"tqorvane","notes":[${"{},".repeat(n - 1)}{}]}`;
}

/** A document whose one layer holds `n` zeros where its objects belong. */
export function zeroObjectsText(n) {
  return `{"format":"tqorvane","pages":[{"layers":[{"objects":[${"0,".repeat(n - 1)}0]}]}]}`;
}
