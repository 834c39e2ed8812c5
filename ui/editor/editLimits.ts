// The bounds of a document that the reader opens (documentLimits), kept by
// every edit: an edit that would take the document past one is refused, so
// that the editor never holds a document that its own reader refuses.
//
// Every edit enters the document through the one commit, at every key typed
// into a panel's text field and every pointer step of a move, so the check
// looks only at what the edit changed: edits share every page, layer and
// object they leave alone, and the counts of a page are kept with the page.
import type { DiagramDocument, DiagramObject, Layer, Page } from "../model/document";
import { MAX_LAYERS_PER_PAGE, MAX_OBJECTS_PER_PAGE, MAX_PAGES, MAX_RECORDS, MAX_TEXT_LENGTH } from "../model/documentBounds";

export const EDIT_TOO_MANY_PAGES = "Not done: the diagram would have more than 1,000 pages.";
export const EDIT_TOO_MANY_LAYERS = "Not done: the page would have more than 1,000 layers.";
export const EDIT_TOO_MANY_OBJECTS = "Not done: the page would have more than 25,000 shapes and connectors.";
export const EDIT_TOO_MANY_RECORDS = "Not done: the diagram would have more than 100,000 shapes, connectors and layers.";
export const EDIT_TEXT_TOO_LONG = "Not done: the text would be longer than 1,000,000 characters.";

interface PageCounts {
  layers: number;
  objects: number;
}

const NO_COUNTS: PageCounts = { layers: 0, objects: 0 };
const pageCounts = new WeakMap<Page, PageCounts>();
const recordCounts = new WeakMap<readonly Page[], number>();

function countsOf(page: Page): PageCounts {
  let counts = pageCounts.get(page);
  if (counts === undefined) {
    let objects = 0;
    for (const layer of page.layers) objects += layer.objects.length;
    counts = { layers: page.layers.length, objects };
    pageCounts.set(page, counts);
  }
  return counts;
}

/** Shapes, connectors and layers of all pages, as the reader counts them. */
function recordsOf(pages: readonly Page[]): number {
  let records = recordCounts.get(pages);
  if (records === undefined) {
    records = 0;
    for (const page of pages) {
      const counts = countsOf(page);
      records += Math.max(1, counts.layers) + counts.objects;
    }
    recordCounts.set(pages, records);
  }
  return records;
}

const tooLong = (text: string | undefined): boolean => text !== undefined && text.length > MAX_TEXT_LENGTH;

/** Whether a text of the object is too long; its style and ends are looked at only when they are not those of `was`. */
function objectTextTooLong(o: DiagramObject, was: DiagramObject | undefined): boolean {
  if (tooLong(o.id)) return true;
  if (o.type === "shape") {
    if (tooLong(o.text) || tooLong(o.groupId)) return true;
  } else {
    if (tooLong(o.label)) return true;
    const ends = was?.type === "connector" ? was : undefined;
    if (o.from !== ends?.from && tooLong(o.from.shapeId)) return true;
    if (o.to !== ends?.to && tooLong(o.to.shapeId)) return true;
  }
  const style = o.style;
  if (style === was?.style) return false;
  return tooLong(style.stroke) || tooLong(style.fontFamily) || tooLong(style.color) || ("fill" in style && tooLong(style.fill));
}

/** The refusal of a page that is new or changed, against the page of its id before the edit. */
function pageRefusal(page: Page, old: Page | undefined): string | null {
  const counts = countsOf(page);
  const before = old === undefined ? NO_COUNTS : countsOf(old);
  if (counts.layers > MAX_LAYERS_PER_PAGE && counts.layers > before.layers) return EDIT_TOO_MANY_LAYERS;
  if (counts.objects > MAX_OBJECTS_PER_PAGE && counts.objects > before.objects) return EDIT_TOO_MANY_OBJECTS;
  if (tooLong(page.id) || tooLong(page.name) || tooLong(page.background)) return EDIT_TEXT_TOO_LONG;
  const oldLayers = old?.layers ?? [];
  for (let i = 0; i < page.layers.length; i++) {
    const layer = page.layers[i];
    let was: Layer | undefined = oldLayers[i];
    if (layer === was) continue;
    if (tooLong(layer.id) || tooLong(layer.name)) return EDIT_TEXT_TOO_LONG;
    if (was === undefined || was.id !== layer.id) was = oldLayers.find((l) => l.id === layer.id);
    const objects = layer.objects;
    const wasObjects = was?.objects ?? [];
    if (objects === wasObjects) continue;
    // An object in the place it had is the same record unless the edit changed it.
    for (let j = 0; j < objects.length; j++) {
      const o = objects[j];
      const w = wasObjects[j];
      if (o !== w && objectTextTooLong(o, w?.id === o.id ? w : undefined)) return EDIT_TEXT_TOO_LONG;
    }
  }
  return null;
}

/**
 * The status line's message refusing the edit from `before` to `after`, or
 * null when `after` keeps within the bounds. A count is refused only when the
 * edit raises it past its bound, so that an edit never fails for what the
 * document held before it.
 */
export function editRefusal(before: DiagramDocument, after: DiagramDocument): string | null {
  const pages = after.pages;
  const oldPages = before.pages;
  if (pages === oldPages) return null;
  if (pages.length > MAX_PAGES && pages.length > oldPages.length) return EDIT_TOO_MANY_PAGES;
  let kept: Set<Page> | null = null;
  for (let i = 0; i < pages.length; i++) {
    const page = pages[i];
    if (page === oldPages[i]) continue;
    kept ??= new Set(oldPages);
    if (kept.has(page)) continue;
    const old = oldPages[i]?.id === page.id ? oldPages[i] : oldPages.find((p) => p.id === page.id);
    const refusal = pageRefusal(page, old);
    if (refusal !== null) return refusal;
  }
  const records = recordsOf(pages);
  if (records > MAX_RECORDS && records > recordsOf(oldPages)) return EDIT_TOO_MANY_RECORDS;
  return null;
}
