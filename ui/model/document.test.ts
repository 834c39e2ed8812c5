import { describe, expect, it, vi } from "vitest";
import {
  addObject,
  addObjects,
  allObjects,
  createConnector,
  createDocument,
  createId,
  createLayer,
  createPage,
  createShape,
  currentPage,
  deepCopy,
  DEFAULT_CONNECTOR_STYLE,
  DEFAULT_SHAPE_STYLE,
  defaultShapeText,
  minShapeSize,
  pageConnectors,
  pageShapes,
  removeObjects,
  replaceObjects,
  replacePage,
  visibleObjects,
  type DiagramObject,
  type Layer,
  type Page,
  type ShapeKind,
} from "./document";

/** The counter part of an identifier made by createId: the base-36 text between "_" and the 6 random characters. */
function counterOf(id: string): number {
  const body = id.slice(id.indexOf("_") + 1);
  return parseInt(body.slice(0, body.length - 6), 36);
}

function layer(name: string, visible: boolean, locked: boolean, objects: DiagramObject[] = []): Layer {
  return { ...createLayer(name), visible, locked, objects };
}

function pageWith(...layers: Layer[]): Page {
  return { ...createPage(), layers };
}

function ids(objects: readonly DiagramObject[]): string[] {
  return objects.map((o) => o.id);
}

describe("identifiers", () => {
  it("counts from 1 in a fresh run and writes the counter in base 36", async () => {
    vi.resetModules();
    const fresh = await import("./document");
    const first = fresh.createShape("rect", 0, 0);
    expect(first.id).toMatch(/^s_1[0-9a-z]{0,6}$/);
    expect(counterOf(first.id)).toBe(1);
    const made = [first.id];
    for (let i = 2; i <= 36; i++) made.push(fresh.createId());
    expect(made[35]).toMatch(/^n_10[0-9a-z]{0,6}$/);
    expect(new Set(made).size).toBe(36);
  });

  it.each([
    ["p", () => createPage().id],
    ["l", () => createLayer().id],
    ["s", () => createShape("rect", 0, 0).id],
    ["c", () => createConnector("a", "b").id],
    ["n", () => createDocument() && createId()],
  ])("prefix %s", (prefix, make) => {
    expect(make()).toMatch(new RegExp(`^${prefix}_[0-9a-z]+$`));
  });

  it("draws a new page's identifier before its layer's", () => {
    const page = createPage();
    expect(counterOf(page.layers[0].id)).toBe(counterOf(page.id) + 1);
  });
});

describe("createShape", () => {
  const cases: [ShapeKind, number | undefined, number | undefined, string | undefined, number, number, string][] = [
    ["ellipse", 100, 100, undefined, 132, 100, ""],
    ["note", undefined, undefined, undefined, 140, 120, "Note"],
    ["rect", 10, 10, undefined, 10, 10, ""],
    ["diamond", undefined, undefined, "Yes", 140, 90, "Yes"],
    ["diamond", undefined, undefined, "", 140, 90, "Decision"],
    ["rect", undefined, undefined, " ", 140, 64, " "],
    ["text", 10, 10, undefined, 120, 32, "Text"],
    ["stadium", 10, 200, undefined, 132, 200, ""],
    ["cloud", 10, 10, undefined, 160, 90, "Idea"],
    ["triangle", 1, 2, undefined, 1, 2, ""],
  ];
  it.each(cases)("%s %s x %s text %j -> %s x %s %j", (kind, w, h, text, ew, eh, etext) => {
    const shape = createShape(kind, 5, 6, w, h, text);
    expect(shape).toMatchObject({ type: "shape", kind, x: 5, y: 6, w: ew, h: eh, rotation: 0, text: etext });
  });

  it("builds the fields in order, with a fresh default style and no groupId key", () => {
    const shape = createShape("rect", 1, 2);
    expect(Object.keys(shape)).toEqual(["type", "id", "kind", "x", "y", "w", "h", "rotation", "text", "style"]);
    expect("groupId" in shape).toBe(false);
    expect(JSON.stringify(shape)).not.toContain("groupId");
    expect(shape.style).toEqual(DEFAULT_SHAPE_STYLE);
    expect(shape.style).not.toBe(DEFAULT_SHAPE_STYLE);
    expect(Object.keys(shape.style)).toEqual([
      "fill", "stroke", "strokeWidth", "fontFamily", "fontSize", "fontWeight", "fontStyle", "color", "align",
    ]);
    expect(createShape("rect", 0, 0).style).not.toBe(shape.style);
  });

  it("minShapeSize and defaultShapeText agree with the table", () => {
    expect(minShapeSize("note", 200, 10)).toEqual({ w: 200, h: 120 });
    expect(minShapeSize("arrow", -5, 0)).toEqual({ w: -5, h: 0 });
    expect(["text", "note", "diamond", "cloud", "rect", "ellipse"].map((k) => defaultShapeText(k as ShapeKind))).toEqual([
      "Text", "Note", "Decision", "Idea", "", "",
    ]);
  });
});

describe("other constructors", () => {
  it("createConnector", () => {
    const c = createConnector("a", "b");
    expect(Object.keys(c)).toEqual(["type", "id", "kind", "from", "to", "startArrow", "endArrow", "label", "style"]);
    expect(c).toMatchObject({
      type: "connector",
      kind: "elbow",
      from: { shapeId: "a", port: "auto" },
      to: { shapeId: "b", port: "auto" },
      startArrow: "none",
      endArrow: "arrow",
      label: "",
      style: { ...DEFAULT_CONNECTOR_STYLE },
    });
    expect(createConnector("a", "b", "curve", "n", "w")).toMatchObject({ kind: "curve", from: { port: "n" }, to: { port: "w" } });
  });

  it("createDocument", () => {
    const doc = createDocument();
    expect(Object.keys(doc)).toEqual(["format", "version", "appVersion", "pages", "currentPageId"]);
    expect(doc).toMatchObject({ format: "tqorvane", version: 1, appVersion: "0.1.4", currentPageId: doc.pages[0].id });
    const page = doc.pages[0];
    expect(Object.keys(page)).toEqual(["id", "name", "width", "height", "background", "grid", "guides", "layers"]);
    expect(page).toMatchObject({
      name: "Page 1",
      width: 1600,
      height: 1100,
      background: "#f7f4ee",
      grid: { size: 16, visible: true, snap: true },
      guides: true,
    });
    expect(Object.keys(page.grid)).toEqual(["size", "visible", "snap"]);
    expect(page.layers).toHaveLength(1);
    expect(Object.keys(page.layers[0])).toEqual(["id", "name", "visible", "locked", "objects"]);
    expect(page.layers[0]).toMatchObject({ name: "Layer 1", visible: true, locked: false, objects: [] });
    expect(createDocument("Plan").pages[0].name).toBe("Plan");
  });
});

describe("queries", () => {
  const a = createShape("rect", 0, 0);
  const b = createShape("rect", 0, 0);
  const c = createShape("rect", 0, 0);
  const ab = createConnector(a.id, b.id);
  const page = pageWith(
    layer("bottom", true, true, [a, ab]),
    layer("hidden", false, false, [b]),
    layer("top", true, false, [c]),
  );

  it("list objects layer by layer, visible layers (locked ones included) when asked", () => {
    expect(ids(allObjects(page))).toEqual([a.id, ab.id, b.id, c.id]);
    expect(ids(visibleObjects(page))).toEqual([a.id, ab.id, c.id]);
    expect(ids(pageShapes(page))).toEqual([a.id, b.id, c.id]);
    expect(ids(pageShapes(page, true))).toEqual([a.id, c.id]);
    expect(ids(pageConnectors(page))).toEqual([ab.id]);
    expect(pageShapes(page)[0]).toBe(a);
  });

  it("currentPage falls back to the first page", () => {
    const doc = createDocument();
    const second = createPage("Page 2");
    const two = { ...doc, pages: [...doc.pages, second] };
    expect(currentPage({ ...two, currentPageId: second.id })).toBe(second);
    expect(currentPage({ ...two, currentPageId: "nope" })).toBe(doc.pages[0]);
  });
});

describe("edits", () => {
  it.each([
    ["first layer locked -> second", [false, true], [true, false], 1],
    ["all locked or hidden -> first", [false, true], [true, true], 0],
    ["all hidden -> first", [false, false], [false, false], 0],
    ["first usable -> first", [true, false], [true, false], 0],
  ])("addObject without a layer: %s", (_name, visible, locked, expected) => {
    const page = pageWith(layer("A", visible[0], locked[0]), layer("B", visible[1], locked[1]));
    const shape = createShape("rect", 0, 0);
    const out = addObject(page, shape);
    expect(out.layers[expected].objects).toEqual([shape]);
    expect(out.layers[1 - expected]).toBe(page.layers[1 - expected]);
    expect(page.layers[expected].objects).toEqual([]);
  });

  it("addObject to a named layer, and to an unknown layer (dropped)", () => {
    const page = pageWith(layer("A", true, false), layer("B", false, true));
    const shape = createShape("rect", 0, 0);
    expect(addObject(page, shape, page.layers[1].id).layers[1].objects).toEqual([shape]);
    const dropped = addObject(page, shape, "missing");
    expect(allObjects(dropped)).toEqual([]);
    expect(dropped.layers).toEqual(page.layers);
  });

  it("addObjects keeps the order, the last on top", () => {
    const existing = createShape("rect", 0, 0);
    const page = pageWith(layer("A", true, false, [existing]));
    const three = [createShape("rect", 0, 0), createShape("note", 0, 0), createShape("text", 0, 0)];
    const out = addObjects(page, three);
    expect(ids(out.layers[0].objects)).toEqual([existing.id, ...ids(three)]);
    expect(page.layers[0].objects).toEqual([existing]);
  });

  it("removeObjects removes connectors to removed shapes on every layer", () => {
    const a = createShape("rect", 0, 0);
    const b = createShape("rect", 0, 0);
    const c = createShape("rect", 0, 0);
    const ab = createConnector(a.id, b.id);
    const ca = createConnector(c.id, a.id);
    const bc = createConnector(b.id, c.id);
    const page = pageWith(layer("A", true, false, [a, b, bc]), layer("B", true, false, [ca, c, ab]));
    const out = removeObjects(page, new Set([a.id]));
    expect(ids(out.layers[0].objects)).toEqual([b.id, bc.id]);
    expect(ids(out.layers[1].objects)).toEqual([c.id]);
    expect(out.layers[0].objects[0]).toBe(b);
    expect(out.layers[0].name).toBe("A");
    expect(ids(allObjects(page))).toHaveLength(6);
  });

  it("replaceObjects keeps layer and place, ignores unknown identifiers, later duplicate wins", () => {
    const a = createShape("rect", 0, 0);
    const b = createShape("rect", 0, 0);
    const c = createShape("rect", 0, 0);
    const page = pageWith(layer("A", true, false, [a, b]), layer("B", true, false, [c]));
    const b1 = { ...b, x: 10 };
    const b2 = { ...b, x: 20 };
    const out = replaceObjects(page, [b1, b2, createShape("rect", 9, 9)]);
    expect(out.layers[0].objects).toEqual([a, b2]);
    expect(out.layers[0].objects[0]).toBe(a);
    expect(out.layers[0].objects[1]).toBe(b2);
    expect(out.layers[1].objects[0]).toBe(c);
    expect(page.layers[0].objects[1]).toBe(b);
    const none = replaceObjects(page, [createShape("rect", 0, 0)]);
    expect(allObjects(none)).toEqual(allObjects(page));
  });

  it("replacePage replaces in place, shares the others and adds no unknown page", () => {
    const doc = createDocument();
    const second = createPage("Page 2");
    const two = { ...doc, pages: [doc.pages[0], second] };
    const renamed = { ...doc.pages[0], name: "Renamed" };
    const out = replacePage(two, renamed);
    expect(out.pages[0]).toBe(renamed);
    expect(out.pages[1]).toBe(second);
    expect(two.pages[0].name).toBe("Page 1");
    expect(replacePage(two, createPage("Other")).pages).toEqual(two.pages);
    expect(Object.keys(out)).toEqual(Object.keys(doc));
  });

  it("an edit that changes a field keeps its place in the key order", () => {
    const shape = createShape("rect", 0, 0);
    const page = pageWith(layer("A", true, false, [shape]));
    const moved = replaceObjects(page, [{ ...shape, x: 3, groupId: "g_1" }]);
    expect(Object.keys(moved.layers[0].objects[0])).toEqual([
      "type", "id", "kind", "x", "y", "w", "h", "rotation", "text", "style", "groupId",
    ]);
  });
});

describe("deepCopy", () => {
  it("shares nothing and serialises the same", () => {
    const doc = createDocument();
    const shape = { ...createShape("rect", Number.NaN, 1), groupId: "g" };
    const withShape = replacePage(doc, addObject(doc.pages[0], shape));
    const copy = deepCopy(withShape);
    expect(JSON.stringify(copy)).toBe(JSON.stringify(withShape));
    expect(copy.pages[0].layers[0].objects[0]).toEqual(shape);
    expect(copy.pages[0]).not.toBe(withShape.pages[0]);
    expect((copy.pages[0].layers[0].objects[0] as typeof shape).style).not.toBe(shape.style);
  });

  it("copies a __proto__ key as a key", () => {
    const value = JSON.parse('{"__proto__": {"x": 1}, "a": [1, {"b": 2}]}');
    const copy = deepCopy(value);
    expect(Object.getPrototypeOf(copy)).toBe(Object.prototype);
    expect(JSON.stringify(copy)).toBe(JSON.stringify(value));
  });
});
