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

import { MAX_LAYERS_PER_PAGE, MAX_OBJECTS_PER_PAGE, MAX_PAGES, MAX_RECORDS, MAX_TEXT_LENGTH } from "../model/documentBounds";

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
