import { describe, expect, it } from "vitest";
import { createConnector, createShape, type Connector, type Shape } from "../model/document";
import { autoLayout, layoutLayered, layoutMindMap, reanchorToOrigin } from "./layout";

const rect = (x: number, y: number, w = 140, h = 64, text = ""): Shape => createShape("rect", x, y, w, h, text);
const link = (a: Shape, b: Shape): Connector => createConnector(a.id, b.id);
const centre = (s: Shape) => ({ cx: s.x + s.w / 2, cy: s.y + s.h / 2 });
const byId = (list: Shape[], s: Shape) => list.find((o) => o.id === s.id)!;

describe("layered layout", () => {
  it("stacks a chain top to bottom on one vertical line, 72 between ranks, anchored at the old top-left", () => {
    const a = rect(500, 300);
    const b = rect(120, 900);
    const c = rect(800, 40);
    const out = autoLayout([a, b, c], [link(a, b), link(b, c)], "tb");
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
    const out = autoLayout([a, b, c], [link(a, b), link(b, c)], "lr");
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
    const out = layoutLayered([root, ...kids], kids.map((k) => link(root, k)), "TB");
    const placed = kids.map((k) => byId(out, k)).sort((p, q) => p.x - q.x);
    for (let i = 1; i < placed.length; i++) {
      expect(placed[i].x - (placed[i - 1].x + placed[i - 1].w)).toBeGreaterThanOrEqual(48 - 1e-6);
      expect(placed[i].y).toBeCloseTo(placed[0].y, 6);
    }
  });

  it("counts a doubled connector once and accepts cycles and self-loops", () => {
    const a = rect(0, 0);
    const b = rect(0, 0);
    const single = layoutLayered([a, b], [link(a, b)], "TB");
    const doubled = layoutLayered([a, b], [link(a, b), link(a, b)], "TB");
    expect(doubled.map((s) => [s.x, s.y])).toEqual(single.map((s) => [s.x, s.y]));

    const cyc = layoutLayered([a, b], [link(a, b), link(b, a), link(a, a)], "TB");
    for (const s of cyc) expect(Number.isFinite(s.x) && Number.isFinite(s.y)).toBe(true);
  });

  it("ignores connectors that leave the set", () => {
    const a = rect(10, 10);
    const b = rect(10, 10);
    const outside = rect(0, 0);
    const alone = layoutLayered([a, b], [], "TB");
    const withOutside = layoutLayered([a, b], [link(a, outside), link(outside, b)], "TB");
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
