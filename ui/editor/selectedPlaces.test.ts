import { describe, expect, it } from "vitest";
import type { DiagramObject, Layer, Page, Shape } from "../model/document";
import { createConnector, createLayer, createPage, createShape, removeObjects, replaceObjects } from "../model/document";
import { selectedObjectsOf, selectedPlaces, selectedPlacesAfter } from "./commands";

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
