// The selection as a set of ids, made once per selection list: the canvas,
// the selected-objects lookup and the commands all ask for it, and a
// selection of every object of a large page is costly to hash again.
// A selection made of every object of a page (Select All) is remembered with
// that page, so that on that page nothing needs to be looked up by id at all:
// every object is selected.
import { allObjects } from "../model/document";
import type { Page } from "../model/document";

const sets = new WeakMap<readonly string[], ReadonlySet<string>>();
const wholePages = new WeakMap<readonly string[], Page>();

export function selectionSet(selection: readonly string[]): ReadonlySet<string> {
  let s = sets.get(selection);
  if (!s) {
    s = new Set(selection);
    sets.set(selection, s);
  }
  return s;
}

/** The ids of every object of every layer of the page, layer by layer in object order. */
export function wholePageSelection(page: Page): string[] {
  const ids = allObjects(page).map((o) => o.id);
  wholePages.set(ids, page);
  return ids;
}

/** True when the selection is known to hold every object of this very page. */
export function selectsWholePage(selection: readonly string[], page: Page): boolean {
  return wholePages.get(selection) === page;
}
