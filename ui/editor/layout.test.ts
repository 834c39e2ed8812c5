import { describe, expect, it } from "vitest";
import { createConnector, createShape, type Connector, type Shape } from "../model/document";
import { CommandRefusal } from "./commandRefusal";
import { autoLayout, LAYOUT_OUT_OF_RANGE, layoutLayered, layoutMindMap, reanchorToOrigin } from "./layout";

const rect = (x: number, y: number, w = 140, h = 64, text = ""): Shape => createShape("rect", x, y, w, h, text);
const link = (a: Shape, b: Shape): Connector => createConnector(a.id, b.id);
const centre = (s: Shape) => ({ cx: s.x + s.w / 2, cy: s.y + s.h / 2 });
const byId = (list: Shape[], s: Shape) => list.find((o) => o.id === s.id)!;

// Every property of the layered layout holds for the library and for the scalable layout alike.
describe.each([
  ["the library", Infinity],
  ["the scalable layout", 0],
])("layered layout by %s", (_, libraryLimit) => {
  it("stacks a chain top to bottom on one vertical line, 72 between ranks, anchored at the old top-left", () => {
    const a = rect(500, 300);
    const b = rect(120, 900);
    const c = rect(800, 40);
    const out = layoutLayered([a, b, c], [link(a, b), link(b, c)], "TB", libraryLimit);
    const [oa, ob, oc] = [byId(out, a), byId(out, b), byId(out, c)];
    expect(centre(ob).cx).toBeCloseTo(centre(oa).cx, 6);
    expect(centre(oc).cx).toBeCloseTo(centre(oa).cx, 6);
    expect(ob.y - (oa.y + oa.h)).toBeCloseTo(72, 6);
    expect(oc.y - (ob.y + ob.h)).toBeCloseTo(72, 6);
    expect(oa.x).toBeCloseTo(120, 6);
    expect(oa.y).toBeCloseTo(40, 6);
  });

  it("runs the same chain left to right on one horizontal line, 72 between ranks", () => {
    const a = rect(500, 300);
    const b = rect(120, 900);
    const c = rect(800, 40);
    const out = layoutLayered([a, b, c], [link(a, b), link(b, c)], "LR", libraryLimit);
    const [oa, ob, oc] = [byId(out, a), byId(out, b), byId(out, c)];
    expect(centre(ob).cy).toBeCloseTo(centre(oa).cy, 6);
    expect(centre(oc).cy).toBeCloseTo(centre(oa).cy, 6);
    expect(ob.x - (oa.x + oa.w)).toBeCloseTo(72, 6);
    expect(oc.x - (ob.x + ob.w)).toBeCloseTo(72, 6);
    expect(oa.x).toBeCloseTo(120, 6);
    expect(oa.y).toBeCloseTo(40, 6);
  });

  it("keeps at least 48 between neighbours of one rank", () => {
    const root = rect(0, 0);
    const kids = [rect(0, 0), rect(0, 0), rect(0, 0)];
    const out = layoutLayered([root, ...kids], kids.map((k) => link(root, k)), "TB", libraryLimit);
    const placed = kids.map((k) => byId(out, k)).sort((p, q) => p.x - q.x);
    for (let i = 1; i < placed.length; i++) {
      expect(placed[i].x - (placed[i - 1].x + placed[i - 1].w)).toBeGreaterThanOrEqual(48 - 1e-6);
      expect(placed[i].y).toBeCloseTo(placed[0].y, 6);
    }
  });

  it("counts a doubled connector once and accepts cycles and self-loops", () => {
    const a = rect(0, 0);
    const b = rect(0, 0);
    const single = layoutLayered([a, b], [link(a, b)], "TB", libraryLimit);
    const doubled = layoutLayered([a, b], [link(a, b), link(a, b)], "TB", libraryLimit);
    expect(doubled.map((s) => [s.x, s.y])).toEqual(single.map((s) => [s.x, s.y]));

    const cyc = layoutLayered([a, b], [link(a, b), link(b, a), link(a, a)], "TB", libraryLimit);
    for (const s of cyc) expect(Number.isFinite(s.x) && Number.isFinite(s.y)).toBe(true);
  });

  it("ignores connectors that leave the set", () => {
    const a = rect(10, 10);
    const b = rect(10, 10);
    const outside = rect(0, 0);
    const alone = layoutLayered([a, b], [], "TB", libraryLimit);
    const withOutside = layoutLayered([a, b], [link(a, outside), link(outside, b)], "TB", libraryLimit);
    expect(withOutside.map((s) => [s.x, s.y])).toEqual(alone.map((s) => [s.x, s.y]));
  });
});

describe("mind map", () => {
  it("puts three children 200 right of the root, 88 apart, the middle one level with it", () => {
    const root = rect(0, 0);
    const kids = [rect(0, 0), rect(0, 0), rect(0, 0)];
    const out = layoutMindMap([root, ...kids], kids.map((k) => link(root, k)));
    const r = centre(byId(out, root));
    const cs = kids.map((k) => centre(byId(out, k)));
    for (const c of cs) expect(c.cx - r.cx).toBeCloseTo(200, 6);
    expect(cs[1].cy - cs[0].cy).toBeCloseTo(88, 6);
    expect(cs[2].cy - cs[1].cy).toBeCloseTo(88, 6);
    expect(cs[1].cy).toBeCloseTo(r.cy, 6);
  });

  it("spaces cousins 176 apart and each level 200 further right", () => {
    const root = rect(0, 0);
    const a = rect(0, 0);
    const b = rect(0, 0);
    const a1 = rect(0, 0);
    const b1 = rect(0, 0);
    const out = layoutMindMap([root, a, b, a1, b1], [link(root, a), link(root, b), link(a, a1), link(b, b1)]);
    const [ca1, cb1] = [centre(byId(out, a1)), centre(byId(out, b1))];
    expect(cb1.cy - ca1.cy).toBeCloseTo(176, 6);
    expect(ca1.cx - centre(byId(out, root)).cx).toBeCloseTo(400, 6);
  });

  it("places a node reached twice once, under the first path, with no empty slot beside it", () => {
    const a = rect(0, 0);
    const b = rect(0, 0);
    const c = rect(0, 0);
    const out = layoutMindMap([a, b, c], [link(a, b), link(a, c), link(b, c)]);
    const [ca, cb, cc] = [centre(byId(out, a)), centre(byId(out, b)), centre(byId(out, c))];
    // C is B's child: one level right of B, level with it; B is A's only child, level with A.
    expect(cc.cx - cb.cx).toBeCloseTo(200, 6);
    expect(cc.cy).toBeCloseTo(cb.cy, 6);
    expect(cb.cy).toBeCloseTo(ca.cy, 6);
  });

  it("takes the first shape as root when every shape has an incoming connector", () => {
    const a = rect(300, 300);
    const b = rect(0, 0);
    const out = layoutMindMap([a, b], [link(a, b), link(b, a)]);
    const [ca, cb] = [centre(byId(out, a)), centre(byId(out, b))];
    expect(cb.cx - ca.cx).toBeCloseTo(200, 6);
    expect(cb.cy).toBeCloseTo(ca.cy, 6);
  });

  it("moves shapes outside the tree by the shared offset, keeping their distances", () => {
    const root = rect(100, 100);
    const kid = rect(0, 0);
    const u1 = rect(1000, 50);
    const u2 = rect(1200, 90);
    const out = layoutMindMap([root, kid, u1, u2], [link(root, kid)]);
    const [o1, o2] = [byId(out, u1), byId(out, u2)];
    expect(o2.x - o1.x).toBeCloseTo(200, 6);
    expect(o2.y - o1.y).toBeCloseTo(40, 6);
    expect(Math.min(...out.map((s) => s.x))).toBeCloseTo(0, 6);
    expect(Math.min(...out.map((s) => s.y))).toBeCloseTo(0, 6);
  });

  it("adds nothing for a second connector to the same child", () => {
    const a = rect(0, 0);
    const b = rect(0, 0);
    const single = layoutMindMap([a, b], [link(a, b)]);
    const doubled = layoutMindMap([a, b], [link(a, b), link(a, b)]);
    expect(doubled.map((s) => [s.x, s.y])).toEqual(single.map((s) => [s.x, s.y]));
  });
});

describe("autoLayout and reanchorToOrigin", () => {
  it("keeps order, sizes and every field but the position, and changes no input", () => {
    const a = createShape("ellipse", 40, 60, 100, 100, "A");
    a.groupId = "g_1";
    const b = createShape("note", 400, 20);
    const before = JSON.stringify([a, b]);
    for (const mode of ["tb", "lr", "mind", "anything"]) {
      const out = autoLayout([a, b], [link(a, b)], mode);
      expect(out.map((s) => s.id)).toEqual([a.id, b.id]);
      out.forEach((s, i) => {
        const src = [a, b][i];
        expect({ ...s, x: 0, y: 0 }).toEqual({ ...src, x: 0, y: 0 });
      });
    }
    expect(JSON.stringify([a, b])).toBe(before);
  });

  it("lays out any unknown mode top to bottom", () => {
    const a = rect(0, 0);
    const b = rect(0, 0);
    const cs = [link(a, b)];
    expect(autoLayout([a, b], cs, "diagonal")).toEqual(autoLayout([a, b], cs, "tb"));
  });

  it("returns empty lists unchanged and moves by one common offset", () => {
    expect(autoLayout([], [], "tb")).toEqual([]);
    expect(reanchorToOrigin([], { x: 5, y: 5 })).toEqual([]);
    const out = reanchorToOrigin([rect(10, 50), rect(30, 20)], { x: 0, y: 0 });
    expect(out.map((s) => [s.x, s.y])).toEqual([
      [0, 30],
      [20, 0],
    ]);
  });
});

// Every own property of Object.prototype, with its value.
const prototypeProperties = () => Object.getOwnPropertyNames(Object.prototype).map((k) => [k, Object.getOwnPropertyDescriptor(Object.prototype, k)]);

describe("ids that are JavaScript's own names", () => {
  const NAMES = ["__proto__", "constructor", "toString", "hasOwnProperty", "valueOf"];
  // A chain through the five shapes, a branch, a self-loop and a doubled connector;
  // the connectors and the group carry such names too.
  const drawing = (idOf: (i: number) => string) => {
    const shapes = NAMES.map((_, i) => ({ ...rect(i * 300, (i % 2) * 200), id: idOf(i), groupId: idOf(0) }));
    const pairs = [[0, 1], [1, 2], [2, 3], [0, 4], [4, 4], [1, 2]];
    const connectors = pairs.map(([a, b], k) => ({ ...link(shapes[a], shapes[b]), id: idOf((k + 3) % NAMES.length) }));
    return { shapes, connectors };
  };
  const named = drawing((i) => NAMES[i]);
  const plain = drawing((i) => "s_plain" + i);

  it.each(["tb", "lr", "mind"])("lays them out in mode %s like any other ids, and leaves every prototype alone", (mode) => {
    const before = prototypeProperties();
    const out = autoLayout(named.shapes, named.connectors, mode);
    expect(prototypeProperties()).toEqual(before);
    expect({}.constructor).toBe(Object);
    expect(out.map((s) => s.id)).toEqual(NAMES);
    expect(out.map((s) => [s.x, s.y])).toEqual(autoLayout(plain.shapes, plain.connectors, mode).map((s) => [s.x, s.y]));
  });
});

describe("pages at the reader's bounds", () => {
  // The page: 12,500 shapes in a ring of 12,500 connectors, 25,000 objects.
  const N = 12_500;
  const ring = Array.from({ length: N }, (_, i) => rect((i % 100) * 200, Math.floor(i / 100) * 120));
  const ringLinks = ring.map((s, i) => link(s, ring[(i + 1) % N]));

  it.each(["tb", "lr", "mind"])("lays out a ring of 12,500 shapes and 12,500 connectors in mode %s", (mode) => {
    const out = autoLayout(ring, ringLinks, mode);
    expect(out).toHaveLength(N);
    // The ring is cut once: every other connector leads one step down the flow.
    const along = (s: Shape) => (mode === "tb" ? centre(s).cy : centre(s).cx);
    const steps = out.slice(1).map((s, i) => along(s) - along(out[i]));
    const step = mode === "tb" ? 64 + 72 : mode === "lr" ? 140 + 72 : 200;
    for (const d of steps) expect(d).toBeCloseTo(step, 6);
    expect(Math.min(...out.map((s) => s.x))).toBeCloseTo(0, 6);
    expect(Math.min(...out.map((s) => s.y))).toBeCloseTo(0, 6);
  });

  it("keeps the node gap between the shapes of one rank on a random page of 12,500 shapes and 12,500 connectors", () => {
    let seed = 7;
    const random = () => ((seed = (seed * 48271) % 2147483647) / 2147483647);
    const shapes = Array.from({ length: N }, (_, i) => rect(i, 0, 100 + (i % 5) * 20, 64));
    const connectors = shapes.map(() => link(shapes[Math.floor(random() * N)], shapes[Math.floor(random() * N)]));
    const out = autoLayout(shapes, connectors, "tb");
    const rows = new Map<number, Shape[]>();
    for (const s of out) rows.set(s.y, [...(rows.get(s.y) ?? []), s]);
    expect(rows.size).toBeGreaterThan(5);
    for (const row of rows.values()) {
      row.sort((p, q) => p.x - q.x);
      for (let i = 1; i < row.length; i++) expect(row[i].x - (row[i - 1].x + row[i - 1].w)).toBeGreaterThanOrEqual(48 - 1e-6);
    }
  });
});

it.each(["tb", "lr"])("refuses in mode %s when the places would lie beyond the largest numbers", (mode) => {
  const huge = [rect(0, 0, 1e308, 1e308), rect(0, 0, 1e308, 1e308), rect(0, 0, 1e308, 1e308)];
  const run = () => autoLayout(huge, [link(huge[0], huge[1]), link(huge[1], huge[2])], mode);
  expect(run).toThrow(CommandRefusal);
  expect(run).toThrow(LAYOUT_OUT_OF_RANGE);
});
