import { describe, expect, it } from "vitest";
import type { DiagramObject, Layer, Page, Shape } from "../model/document";
import { createConnector, createLayer, createPage, createShape, removeObjects, replaceObjects } from "../model/document";
import { selectAllIds, selectedObjectsOf, selectedPlaces, selectedPlacesAfter } from "./commands";
import { selectsWholePage } from "./selectionSet";

const shape = (id: string, x: number): Shape => ({ ...createShape("rect", x, 0, 80, 40), id });
function pageWith(...layers: Array<Partial<Layer> & { objects: DiagramObject[] }>): Page {
  return { ...createPage(), layers: layers.map((l, i) => ({ ...createLayer("Layer " + (i + 1)), ...l })) };
}

const base = pageWith(
  { objects: [shape("a", 0), shape("b", 100), { ...createConnector("a", "b"), id: "ab" }] },
  { objects: [shape("c", 200), shape("a", 300)], visible: false },
);
const selection = ["ab", "a", "c", "gone"];
const objectOf = (p: Page, id: string) => p.layers.flatMap((l) => l.objects).find((o) => o.id === id) as Shape;

describe("the selected objects after a commit", () => {
  it.each<[string, (p: Page) => Page]>([
    ["a move of selected shapes", (p) => replaceObjects(p, [{ ...objectOf(p, "a"), x: 50 }, { ...objectOf(p, "c"), y: 9 }])],
    ["a restyle of an unselected shape", (p) => replaceObjects(p, [{ ...objectOf(p, "b"), text: "new" }])],
    ["a deletion", (p) => removeObjects(p, new Set(["b"]))],
    ["a reordering", (p) => ({ ...p, layers: [{ ...p.layers[0], objects: [...p.layers[0].objects].reverse() }, p.layers[1]] })],
    ["a new layer", (p) => ({ ...p, layers: [createLayer("x"), ...p.layers] })],
    ["nothing", (p) => p],
  ])("after %s are those a lookup by id finds", (_, edit) => {
    const before = selectedPlaces(base, selection);
    const next = edit(base);
    const after = selectedPlacesAfter(before, next, selection);
    expect(after.objects).toEqual(selectedObjectsOf(next, selection));
    expect(after.objects.every((o, k) => o === selectedObjectsOf(next, selection)[k])).toBe(true);
  });
});

describe("a selection of the whole page", () => {
  // Repeated ids on purpose: a lookup by id takes every object that carries a selected id.
  it.each<[string, Page]>([
    ["with hidden layers and a repeated id", base],
    ["of an empty page", pageWith({ objects: [] })],
  ])("%s selects what a lookup by id selects, at the same places", (_, page) => {
    const all = selectAllIds(page);
    expect(selectsWholePage(all, page)).toBe(true);
    const fast = selectedPlaces(page, all);
    const slow = selectedPlaces(page, [...all]);
    expect(fast.objects).toEqual(slow.objects);
    expect([...fast.places]).toEqual([...slow.places]);
  });

  it("is known only for the page it was made on, and only for that list", () => {
    const all = selectAllIds(base);
    const next = replaceObjects(base, [{ ...objectOf(base, "b"), x: 7 }]);
    expect(selectsWholePage(all, next)).toBe(false);
    expect(selectsWholePage([...all], base)).toBe(false);
    expect(selectedObjectsOf(next, all).map((o) => o.id)).toEqual(["a", "b", "ab", "c", "a"]);
  });
});
