// The ".tqorvane" document file: a ZIP archive holding "document.json" (the whole
// document as pretty-printed JSON) and then "mimetype".
//
// The writer stamps the document and builds the archive; it refuses a document
// that the reader would refuse, so that every file it writes opens again. The
// reader accepts the archive or the same JSON as plain text and rebuilds the
// document field by field: missing or mistyped fields take their defaults,
// unusable objects are dropped, and only a text that is not JSON, a value that
// is not an object, another `format`, an archive that does not list
// "document.json" exactly once, or a document beyond the size bounds
// (documentLimits) is refused.

import type { UnzipFileInfo } from "fflate";
import {
  APP_VERSION,
  CONNECTOR_KINDS,
  DEFAULT_CONNECTOR_STYLE,
  DEFAULT_SHAPE_STYLE,
  DOCUMENT_FORMAT,
  DOCUMENT_VERSION,
  SHAPE_KINDS,
  createLayer,
  createPage,
  type ConnectorKind,
  type Connector,
  type ConnectorEnd,
  type ConnectorStyle,
  type DiagramDocument,
  type DiagramObject,
  type Layer,
  type Page,
  type Port,
  type Shape,
  type ShapeKind,
  type ShapeStyle,
} from "../model/document";
import {
  JSON_STRUCTURE_BOUNDS,
  TOO_MANY_VALUES,
  boundedText,
  documentSaveRefusal,
  documentSizeRefusal,
  tooLargeToOpen,
  tooLargeToSave,
} from "./documentLimits";
import { jsonStructureExcess } from "./jsonStructure";

export { DOCUMENT_FORMAT };

/** Name of the archive entry that holds the document. */
export const DOCUMENT_ENTRY = "document.json";
/** Name and content of the archive entry naming the media type. */
export const MIMETYPE_ENTRY = "mimetype";
export const DOCUMENT_MIMETYPE = "application/vnd.tqorvane.diagram";

/** The one message of every refusal of the reader. */
export const NOT_A_DIAGRAM = "This file is not a TQ Orvane diagram.";

/**
 * The largest "document.json" the reader inflates, and so the largest the
 * writer writes. A small damaged or crafted archive could otherwise claim,
 * and inflate to, gigabytes. Pretty-printed, a document at the count bounds
 * (documentLimits) takes about 70 MB with empty texts: the bound leaves room
 * above that for the texts of such a document, while opening takes many times
 * the text's size in memory. Texts alone may make a document within the
 * other bounds larger than this; such a document is refused when it is saved.
 */
export const MAX_DOCUMENT_JSON_BYTES = 128 * 1024 * 1024;
export const DOCUMENT_TOO_LARGE = tooLargeToOpen("its document is larger than 128 MiB");
export const DOCUMENT_TOO_LARGE_TO_SAVE = tooLargeToSave("its document would be larger than 128 MiB");
/** The largest file the shell reads (its own limit); the writer writes no larger archive. */
export const MAX_FILE_BYTES = 64 * 1024 * 1024;
export const FILE_TOO_LARGE_TO_SAVE = tooLargeToSave("its file would be larger than 64 MiB");

// ---------------------------------------------------------------------------
// Writer

/** A shallow copy with `format`, `version` and `appVersion` set for writing; all else shared. */
export function stampDocument(doc: DiagramDocument): DiagramDocument {
  return { ...doc, format: DOCUMENT_FORMAT, version: DOCUMENT_VERSION, appVersion: APP_VERSION };
}

/**
 * The JSON text of a document as stored in a file: two-space indentation, keys in
 * record order, non-finite numbers as null, absent fields without a key.
 */
export function documentJsonText(doc: DiagramDocument): string {
  return JSON.stringify(doc, null, 2);
}

type ZipLibrary = typeof import("fflate");

/**
 * The ZIP library, loaded the first time a document is read or written: it builds
 * its tables when loaded, which the page's start would otherwise pay for.
 */
function loadZip(): Promise<ZipLibrary> {
  return import("fflate");
}

/**
 * The bytes of a ".tqorvane" file holding the document. The document is not
 * changed. A document that the reader would refuse is not written: one beyond
 * the count or text bounds, one whose "document.json" would be larger than
 * the reader inflates, or one whose file would be larger than the shell reads.
 */
export async function saveDocumentBytes(doc: DiagramDocument): Promise<Uint8Array> {
  const refusal = documentSaveRefusal(doc);
  if (refusal !== null) throw new Error(refusal);
  const json = documentJsonBytes(stampDocument(doc));
  const mtime = zipTime(new Date());
  const { zipSync } = await loadZip();
  // Insertion order is entry order. No level given: the compressor's default.
  const bytes = zipSync({
    [DOCUMENT_ENTRY]: [json, { mtime }],
    [MIMETYPE_ENTRY]: [new TextEncoder().encode(DOCUMENT_MIMETYPE), { mtime }],
  });
  if (bytes.length > MAX_FILE_BYTES) throw new Error(FILE_TOO_LARGE_TO_SAVE);
  return bytes;
}

/** The UTF-8 bytes of the document's JSON text; refuses a text larger than the reader inflates. */
function documentJsonBytes(doc: DiagramDocument): Uint8Array {
  let text: string;
  try {
    text = documentJsonText(doc);
  } catch (error) {
    // A text longer than the script engine's longest string is far beyond the bound.
    if (error instanceof RangeError) throw new Error(DOCUMENT_TOO_LARGE_TO_SAVE);
    throw error;
  }
  // UTF-8 takes at least one byte for each UTF-16 code unit.
  if (text.length > MAX_DOCUMENT_JSON_BYTES) throw new Error(DOCUMENT_TOO_LARGE_TO_SAVE);
  const bytes = new TextEncoder().encode(text);
  if (bytes.length > MAX_DOCUMENT_JSON_BYTES) throw new Error(DOCUMENT_TOO_LARGE_TO_SAVE);
  return bytes;
}

/**
 * The moment as a ZIP entry can hold it: the format's local date and time cover
 * only the years 1980 to 2107 (2099 for the archive library), so a clock set
 * outside them gives the nearest moment inside instead of a failed save.
 */
export function zipTime(moment: Date): Date {
  const year = moment.getFullYear();
  if (Number.isNaN(year) || year < 1980) return new Date(1980, 0, 1, 0, 0, 0);
  if (year > 2099) return new Date(2099, 11, 31, 23, 59, 58);
  return moment;
}

// ---------------------------------------------------------------------------
// Reader

/** True when the bytes are at least 4 long and begin with "PK". */
export function looksLikeZip(bytes: ArrayLike<number>): boolean {
  return bytes.length >= 4 && bytes[0] === 0x50 && bytes[1] === 0x4b;
}

/** The document held by a file's bytes (archive or plain JSON text). */
export async function loadDocumentBytes(bytes: Uint8Array | readonly number[]): Promise<DiagramDocument> {
  const data = bytes instanceof Uint8Array ? bytes : Uint8Array.from(bytes);
  let text: string;
  if (looksLikeZip(data)) {
    const entry = readDocumentEntry(data, await loadZip());
    // A byte-order mark inside the archive is kept (and then fails to parse).
    text = new TextDecoder("utf-8", { ignoreBOM: true }).decode(entry);
  } else {
    // Malformed sequences become U+FFFD; one leading byte-order mark is dropped.
    text = new TextDecoder("utf-8").decode(data);
  }
  return parseDocumentText(text);
}

function isZipReaderError(error: unknown): boolean {
  return error instanceof Error && typeof (error as { code?: unknown }).code === "number";
}

/** The size an entry takes once inflated, as its central directory record declares it. */
function declaredSize(file: UnzipFileInfo): number {
  return file.compression === 0 ? file.size : file.originalSize;
}

/**
 * The bytes of the entry "document.json". The central directory is read first
 * without inflating anything: it may list that name many times (its records
 * may even all point at the same data), and inflating each in turn would take
 * minutes to hours. Entries of that name that together declare more than one
 * document may take make the file too large; an archive that lists the name
 * other than once is no diagram. Then the one entry is inflated, up to its
 * declared size and no further; no other entry ever is.
 */
function readDocumentEntry(data: Uint8Array, zip: ZipLibrary): Uint8Array {
  const { unzipSync } = zip;
  let listed = 0;
  let declared = 0;
  const tooLarge = new Error(DOCUMENT_TOO_LARGE);
  zipReading(() =>
    unzipSync(data, {
      filter(file) {
        if (file.name === DOCUMENT_ENTRY) {
          listed += 1;
          declared += declaredSize(file);
          // The rest of the directory need not be read.
          if (declared > MAX_DOCUMENT_JSON_BYTES) throw tooLarge;
        }
        return false;
      },
    }),
    tooLarge,
  );
  if (listed !== 1) throw new Error(NOT_A_DIAGRAM);
  return zipReading(() => inflateDocumentEntry(data, declared, zip));
}

/** Compressed bytes handed to the inflater at a time: what one piece can inflate to stays small. */
const INFLATE_PIECE_BYTES = 16 * 1024;

/**
 * The entry "document.json", inflated piece by piece and cut at its declared
 * size. A Deflate stream can inflate to about a thousand times its own size
 * whatever the directory declares; inflating it whole, even into a buffer of
 * the declared size, would work through all of that output. The stream is
 * stopped as soon as the declared bytes are in.
 */
function inflateDocumentEntry(data: Uint8Array, size: number, { Unzip, UnzipInflate }: ZipLibrary): Uint8Array {
  const out = new Uint8Array(size);
  let at = 0;
  let found = false;
  let done = false;
  const unzip = new Unzip((file) => {
    if (file.name !== DOCUMENT_ENTRY || found) return;
    found = true;
    file.ondata = (error, chunk, final) => {
      if (error) throw error;
      const taken = Math.min(chunk.length, size - at);
      out.set(chunk.subarray(0, taken), at);
      at += taken;
      if (final || at >= size) done = true;
    };
    file.start();
  });
  unzip.register(UnzipInflate);
  for (let from = 0; from < data.length && !done; from += INFLATE_PIECE_BYTES) {
    unzip.push(data.subarray(from, from + INFLATE_PIECE_BYTES), from + INFLATE_PIECE_BYTES >= data.length);
  }
  if (!found) throw new Error(NOT_A_DIAGRAM);
  return out.subarray(0, at);
}

/**
 * Runs the ZIP reader. It works from offsets and sizes read out of untrusted
 * bytes: its own errors (which carry a numeric code) and the refusal given
 * pass through, and any other fault inside it is reported as the damaged
 * archive it stems from.
 */
function zipReading<T>(read: () => T, refusal?: Error): T {
  try {
    return read();
  } catch (error) {
    if (error === refusal || isZipReaderError(error)) throw error;
    throw new Error("invalid zip data");
  }
}

/**
 * Parses JSON text into a document; a text that is not JSON is refused, and
 * so is one whose structure passes what a document within the bounds holds,
 * before the parser builds it.
 */
export function parseDocumentText(text: string): DiagramDocument {
  const excess = jsonStructureExcess(text, JSON_STRUCTURE_BOUNDS);
  if (excess === "depth") throw new Error(NOT_A_DIAGRAM);
  if (excess === "values") throw new Error(TOO_MANY_VALUES);
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    throw new Error(NOT_A_DIAGRAM);
  }
  return normalizeDocument(value);
}

// ---------------------------------------------------------------------------
// Field rules

type Fields = Record<string, unknown>;

const NO_FIELDS: Fields = Object.freeze(Object.create(null) as Fields);

/** The value as a record of fields; null and non-objects have none. */
function fieldsOf(value: unknown): Fields {
  return typeof value === "object" && value !== null ? (value as Fields) : NO_FIELDS;
}

function isObject(value: unknown): value is Fields {
  return typeof value === "object" && value !== null;
}

function finiteNumber(value: unknown, fallback: number): number {
  return typeof value === "number" && Number.isFinite(value) ? value : fallback;
}

function boolean(value: unknown, fallback: boolean): boolean {
  return typeof value === "boolean" ? value : fallback;
}

function nonEmptyText(value: unknown, fallback: string): string {
  return typeof value === "string" && value.length > 0 ? boundedText(value) : fallback;
}

function anyText(value: unknown, fallback: string): string {
  return typeof value === "string" ? boundedText(value) : fallback;
}

/** A name that is not blank; kept untrimmed. */
function nameText(value: unknown, fallback: string): string {
  return typeof value === "string" && boundedText(value).trim() !== "" ? value : fallback;
}

const SHAPE_KIND_SET: ReadonlySet<unknown> = new Set<unknown>(SHAPE_KINDS);
const CONNECTOR_KIND_SET: ReadonlySet<unknown> = new Set<unknown>(CONNECTOR_KINDS);
const PORT_SET: ReadonlySet<unknown> = new Set<unknown>(["n", "e", "s", "w", "auto"]);

/** null, false, 0 and the empty text count as absent. */
function isAbsent(value: unknown): boolean {
  return value === undefined || value === null || value === false || value === 0 || value === "";
}

// ---------------------------------------------------------------------------
// Normalisation: each builds a new record of known fields in record order.

export function normalizeDocument(value: unknown): DiagramDocument {
  if (!isObject(value)) throw new Error(NOT_A_DIAGRAM);
  if (!isAbsent(value.format) && value.format !== DOCUMENT_FORMAT) throw new Error(NOT_A_DIAGRAM);
  const refusal = documentSizeRefusal(value);
  if (refusal !== null) throw new Error(refusal);

  let pages: Page[];
  const source = value.pages;
  if (Array.isArray(source)) {
    if (source.length === 0) {
      pages = [createPage()];
    } else {
      pages = new Array<Page>(source.length);
      for (let i = 0; i < source.length; i++) pages[i] = normalizePage(source[i], i);
    }
  } else {
    pages = [normalizePage(createPage(), 0)];
  }

  const wanted = value.currentPageId;
  const currentPageId =
    typeof wanted === "string" && pages.some((page) => page.id === wanted) ? wanted : pages[0].id;

  return {
    format: DOCUMENT_FORMAT,
    version: DOCUMENT_VERSION,
    appVersion: anyText(value.appVersion, APP_VERSION),
    pages,
    currentPageId,
  };
}

export function normalizePage(value: unknown, index: number): Page {
  const v = fieldsOf(value);
  const d = createPage(`Page ${index + 1}`);
  const grid = fieldsOf(v.grid);

  let layers: Layer[];
  const source = v.layers;
  if (Array.isArray(source)) {
    if (source.length === 0) {
      layers = [createLayer("Layer 1")];
    } else {
      layers = new Array<Layer>(source.length);
      for (let i = 0; i < source.length; i++) layers[i] = normalizeLayer(source[i], i);
    }
  } else {
    layers = [normalizeLayer(createLayer("Layer 1"), 0)];
  }

  return {
    id: anyText(v.id, d.id),
    name: nameText(v.name, d.name),
    width: finiteNumber(v.width, d.width),
    height: finiteNumber(v.height, d.height),
    background: anyText(v.background, d.background),
    grid: {
      size: finiteNumber(grid.size, d.grid.size),
      visible: boolean(grid.visible, d.grid.visible),
      snap: boolean(grid.snap, d.grid.snap),
    },
    guides: boolean(v.guides, d.guides),
    layers,
  };
}

export function normalizeLayer(value: unknown, index: number): Layer {
  const v = fieldsOf(value);
  const d = createLayer(`Layer ${index + 1}`);
  const objects: DiagramObject[] = [];
  const source = v.objects;
  if (Array.isArray(source)) {
    for (let i = 0; i < source.length; i++) {
      const object = normalizeObject(source[i]);
      if (object !== null) objects.push(object);
    }
  }
  return {
    id: anyText(v.id, d.id),
    name: nameText(v.name, d.name),
    visible: boolean(v.visible, d.visible),
    locked: boolean(v.locked, d.locked),
    objects,
  };
}

/** A shape or connector, or null for a value that cannot be placed. */
export function normalizeObject(value: unknown): DiagramObject | null {
  if (!isObject(value)) return null;
  const type = value.type;
  if (type === "connector") return normalizeConnector(value);
  if (type === "shape" || isAbsent(type)) return normalizeShape(value);
  return null;
}

export function normalizeShape(value: unknown): Shape | null {
  const v = fieldsOf(value);
  const id = v.id;
  if (typeof id !== "string" || id.length === 0) return null;
  const shape: Shape = {
    type: "shape",
    id: boundedText(id),
    kind: SHAPE_KIND_SET.has(v.kind) ? (v.kind as ShapeKind) : "rect",
    x: finiteNumber(v.x, 40),
    y: finiteNumber(v.y, 40),
    w: Math.max(16, finiteNumber(v.w, 140)),
    h: Math.max(16, finiteNumber(v.h, 64)),
    rotation: finiteNumber(v.rotation, 0),
    text: anyText(v.text, ""),
    style: normalizeShapeStyle(v.style),
  };
  if (typeof v.groupId === "string") shape.groupId = boundedText(v.groupId);
  return shape;
}

function normalizeShapeStyle(value: unknown): ShapeStyle {
  const v = fieldsOf(value);
  const d = DEFAULT_SHAPE_STYLE;
  return {
    fill: nonEmptyText(v.fill, d.fill),
    stroke: nonEmptyText(v.stroke, d.stroke),
    strokeWidth: finiteNumber(v.strokeWidth, d.strokeWidth),
    fontFamily: nonEmptyText(v.fontFamily, d.fontFamily),
    fontSize: finiteNumber(v.fontSize, d.fontSize),
    fontWeight: finiteNumber(v.fontWeight, d.fontWeight),
    fontStyle: v.fontStyle === "italic" ? "italic" : "normal",
    color: nonEmptyText(v.color, d.color),
    align: v.align === "left" || v.align === "right" ? v.align : "center",
  };
}

export function normalizeConnector(value: unknown): Connector | null {
  const v = fieldsOf(value);
  const id = v.id;
  if (typeof id !== "string" || id.length === 0) return null;
  boundedText(id);
  const from = normalizeConnectorEnd(v.from);
  if (from === null) return null;
  const to = normalizeConnectorEnd(v.to);
  if (to === null) return null;
  return {
    type: "connector",
    id,
    kind: CONNECTOR_KIND_SET.has(v.kind) ? (v.kind as ConnectorKind) : "elbow",
    from,
    to,
    startArrow: v.startArrow === "arrow" ? "arrow" : "none",
    endArrow: v.endArrow === "none" ? "none" : "arrow",
    label: anyText(v.label, ""),
    style: normalizeConnectorStyle(v.style),
  };
}

function normalizeConnectorStyle(value: unknown): ConnectorStyle {
  const v = fieldsOf(value);
  const d = DEFAULT_CONNECTOR_STYLE;
  return {
    stroke: nonEmptyText(v.stroke, d.stroke),
    strokeWidth: finiteNumber(v.strokeWidth, d.strokeWidth),
    fontFamily: nonEmptyText(v.fontFamily, d.fontFamily),
    fontSize: finiteNumber(v.fontSize, d.fontSize),
    color: nonEmptyText(v.color, d.color),
  };
}

export function normalizeConnectorEnd(value: unknown): ConnectorEnd | null {
  if (!isObject(value)) return null;
  const shapeId = value.shapeId;
  if (typeof shapeId !== "string") return null;
  return { shapeId: boundedText(shapeId), port: PORT_SET.has(value.port) ? (value.port as Port) : "auto" };
}
