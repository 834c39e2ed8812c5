// How much a document may hold to be opened. The page bar shows a tab for
// every page, the layers panel a row for every layer of the current page, the
// canvas draws every object of the page that lies in view (all of them, when
// they lie in one place), the reader builds a record for every page, layer
// and object, and a text field shows a selected shape's whole text; a small
// file can claim millions of records (a compressed "document.json" of empty
// ones) or a text of millions of characters. The bounds (documentBounds) lie
// far above any real diagram (a large one has tens of pages, tens of layers
// and a few thousand objects, with texts of a few lines). The counts are
// checked on the parsed JSON value, counting what the reader would make of
// it, before any record is built; the length of each text as the reader
// takes it. The writer refuses what the reader would, and the editor refuses
// every edit that would take its document past a bound (editLimits), so that
// every document the editor holds can be saved and opened again.
//
// Before the JSON text is parsed, its structure is measured against what a
// document within the bounds can hold (jsonStructure): parsing builds every
// value the text describes, whatever the reader would keep of it, and a few
// megabytes of nested brackets or empty objects describe tens of millions.

import { MAX_LAYERS_PER_PAGE, MAX_OBJECTS_PER_PAGE, MAX_PAGES, MAX_RECORDS, MAX_TEXT_LENGTH } from "../model/documentBounds";
import type { JsonStructureBounds } from "./jsonStructure";

// What makes a document too large, as the reader's and the writer's refusals name it.
const MORE_PAGES = "it has more than 1,000 pages";
const MORE_LAYERS = "one of its pages has more than 1,000 layers";
const MORE_OBJECTS = "one of its pages has more than 25,000 shapes and connectors";
const MORE_RECORDS = "it has more than 100,000 shapes, connectors and layers";
const LONGER_TEXT = "one of its texts is longer than 1,000,000 characters";

export const tooLargeToOpen = (reason: string): string => `This diagram is too large to open: ${reason}.`;
export const tooLargeToSave = (reason: string): string => `This diagram is too large to save: ${reason}.`;

export const TOO_MANY_PAGES = tooLargeToOpen(MORE_PAGES);
export const TOO_MANY_LAYERS = tooLargeToOpen(MORE_LAYERS);
export const TOO_MANY_OBJECTS = tooLargeToOpen(MORE_OBJECTS);
export const TOO_MANY_RECORDS = tooLargeToOpen(MORE_RECORDS);
export const TEXT_TOO_LONG = tooLargeToOpen(LONGER_TEXT);

// Values (objects, arrays, texts, numbers and literals) of the fullest record
// of each kind as the writer writes it: the record itself and each of its
// fields, with the fields of the records it holds inline.
/** The document: format, version, appVersion, pages, currentPageId. */
const DOCUMENT_VALUES = 1 + 5;
/** A page: id, name, width, height, background, grid (size, visible, snap), guides, layers. */
const PAGE_VALUES = 1 + 8 + 3;
/** A layer: id, name, visible, locked, objects. */
const LAYER_VALUES = 1 + 5;
/**
 * A shape with a group: type, id, kind, x, y, w, h, rotation, text, style (its
 * nine fields), groupId. A connector holds fewer (19).
 */
const OBJECT_VALUES = 1 + 11 + 9;
/** How deep a document nests: document, pages, page, layers, layer, objects, object, style or end. */
const DOCUMENT_DEPTH = 8;

/**
 * The most values a document within the bounds holds: every page with one
 * layer, the rest of the records shapes with groups (2,097,006).
 */
export const MAX_DOCUMENT_VALUES =
  DOCUMENT_VALUES + MAX_PAGES * (PAGE_VALUES + LAYER_VALUES) + (MAX_RECORDS - MAX_PAGES) * OBJECT_VALUES;

/**
 * The structure the reader parses: about twice the values and eight times the
 * depth of the fullest document, so that fields a later version adds still
 * open, while parsing takes no more than a small multiple of the time and
 * memory that such a document takes. A text nested deeper is no diagram; one
 * of more values is refused as too large.
 */
export const JSON_STRUCTURE_BOUNDS: JsonStructureBounds = { depth: 8 * DOCUMENT_DEPTH, values: 4_200_000 };

export const TOO_MANY_VALUES = tooLargeToOpen("its document holds more than 4,200,000 values");

type Fields = Record<string, unknown>;

function fieldsOf(value: unknown): Fields | null {
  return typeof value === "object" && value !== null ? (value as Fields) : null;
}

/**
 * The message refusing a parsed document that holds more than the bounds
 * allow, or null. Counts as the reader builds: every element of `pages` is a
 * page, every element of a page's `layers` a layer (a page without a list has
 * one), every element of a layer's `objects` an object, whether it is kept or
 * dropped later.
 */
export function documentSizeRefusal(value: Fields): string | null {
  const reason = countsBeyondBounds(value);
  return reason === null ? null : tooLargeToOpen(reason);
}

function countsBeyondBounds(value: Fields): string | null {
  const pages = value.pages;
  if (!Array.isArray(pages)) return null;
  if (pages.length > MAX_PAGES) return MORE_PAGES;
  let records = 0;
  for (const page of pages) {
    const layers = fieldsOf(page)?.layers;
    if (!Array.isArray(layers)) {
      records += 1;
      continue;
    }
    if (layers.length > MAX_LAYERS_PER_PAGE) return MORE_LAYERS;
    let objects = 0;
    for (const layer of layers) {
      const list = fieldsOf(layer)?.objects;
      if (Array.isArray(list)) objects += list.length;
    }
    if (objects > MAX_OBJECTS_PER_PAGE) return MORE_OBJECTS;
    records += Math.max(1, layers.length) + objects;
    if (records > MAX_RECORDS) return MORE_RECORDS;
  }
  return null;
}

/** True when a text, anywhere in the value, is longer than the bound. */
function holdsLongText(value: unknown): boolean {
  if (typeof value === "string") return value.length > MAX_TEXT_LENGTH;
  if (typeof value !== "object" || value === null) return false;
  if (Array.isArray(value)) return value.some(holdsLongText);
  for (const key in value) if (holdsLongText((value as Fields)[key])) return true;
  return false;
}

/**
 * The message refusing to write a document that the reader would refuse for
 * its counts or the length of one of its texts, or null. The editor refuses
 * every edit that would take a document past the bounds; this keeps the file
 * readable whatever route a document took into the editor.
 */
export function documentSaveRefusal(doc: object): string | null {
  const reason = countsBeyondBounds(doc as Fields) ?? (holdsLongText(doc) ? LONGER_TEXT : null);
  return reason === null ? null : tooLargeToSave(reason);
}

/** The text as the reader keeps it; refuses the document when it is longer than the bound. */
export function boundedText(text: string): string {
  if (text.length > MAX_TEXT_LENGTH) throw new Error(TEXT_TOO_LONG);
  return text;
}
