import { describe, expect, it } from "vitest";
import { createConnector, createLayer, createPage, createShape, type Page, type Shape } from "./document";
import { contentBounds, placeShapeText, routeAmong, routePath, shapeIndex } from "./geometry";

function pageWith(layers: { visible?: boolean; locked?: boolean; objects: Page["layers"][number]["objects"] }[]): Page {
  const page = createPage();
  return {
    ...page,
    layers: layers.map((l) => ({ ...createLayer(), visible: l.visible ?? true, locked: l.locked ?? false, objects: l.objects })),
  };
}

const rect = (x: number, y: number, w = 140, h = 64): Shape => createShape("rect", x, y, w, h);

describe("contentBounds", () => {
  it.each([
    ["two shapes inside the page", [rect(100, 100), rect(500, 300)], undefined, { x: 60, y: 60, w: 1540, h: 1040 }],
    ["a shape beyond the right edge", [rect(1700, -50, 100, 50)], undefined, { x: 1660, y: -90, w: 180, h: 1190 }],
    ["no shapes", [], undefined, { x: 0, y: 0, w: 1600, h: 1100 }],
    ["a margin of 48", [rect(100, 100)], 48, { x: 52, y: 52, w: 1548, h: 1048 }],
    ["a zero-size shape", [rect(0, 0, 0, 0)], 0, { x: 0, y: 0, w: 1600, h: 1100 }],
  ])("%s", (_name, shapes, margin, box) => {
    expect(contentBounds(pageWith([{ objects: shapes }]), margin)).toEqual(box);
  });

  it("counts visible locked layers and skips hidden layers and connectors", () => {
    const a = rect(100, 100);
    const page = pageWith([
      { visible: false, objects: [rect(-500, -500)] },
      { locked: true, objects: [a, createConnector(a.id, "gone")] },
    ]);
    expect(contentBounds(page)).toEqual({ x: 60, y: 60, w: 1540, h: 1040 });
    expect(contentBounds(pageWith([{ visible: false, objects: [a] }]))).toEqual({ x: 0, y: 0, w: 1600, h: 1100 });
  });
});

describe("routing on a page", () => {
  it("routes among the shapes of visible layers and gives null for a missing end", () => {
    const a = rect(0, 0, 100, 50);
    const b = rect(300, 0, 100, 50);
    const hidden = rect(0, 300, 100, 50);
    const page = pageWith([{ objects: [a, b] }, { visible: false, objects: [hidden] }]);
    const shown = shapeIndex(page, true);
    expect([...shown.keys()]).toEqual([a.id, b.id]);
    expect(shapeIndex(page).size).toBe(3);

    const route = routeAmong(createConnector(a.id, b.id, "straight"), shown);
    expect(route && routePath(route)).toBe("M 100 25 L 300 25");
    expect(routeAmong(createConnector(a.id, "nowhere"), shown)).toBeNull();
    expect(routeAmong(createConnector("nowhere", b.id), shown)).toBeNull();
    expect(routeAmong(createConnector(a.id, hidden.id), shown)).toBeNull();
    expect(routeAmong(createConnector(a.id, hidden.id), shapeIndex(page))).not.toBeNull();
  });
});

describe("placeShapeText", () => {
  it("wraps a shape's own text in its width less 16 and centres the block", () => {
    const s = createShape("rect", 0, 0, 140, 64, "Hello wonderful world of diagrams");
    // Width 124 at font size 13 holds 16 characters.
    const placed = placeShapeText(s);
    expect(placed.anchor).toBe("middle");
    expect(placed.lines.map((l) => l.text)).toEqual(["Hello wonderful", "world of", "diagrams"]);
    expect(placed.lines.map((l) => l.y)).toEqual([32 - 16.25, 32, 32 + 16.25]);
    expect(placed.lines.every((l) => l.x === 70)).toBe(true);
  });
});
