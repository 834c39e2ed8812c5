import { describe, expect, it } from "vitest";
import {
  arrowHeadPath,
  curvePath,
  distanceToRoute,
  distanceToSegment,
  elbowRoute,
  escapeXml,
  facingSide,
  fmt,
  foldPath,
  hitPolyline,
  hitRoute,
  labelPoint,
  lineCapacity,
  mergeClosePoints,
  outlinePath,
  placeShapeText,
  planSnapMove,
  pointInRect,
  polylinePath,
  portPoint,
  roundedRectPath,
  routeConnector,
  routePath,
  snapMove,
  snapPlannedMove,
  snapPoint,
  wrapText,
  type Box,
  type Point,
  type Side,
} from "./geometry";

const box = (x: number, y: number, w: number, h: number): Box => ({ x, y, w, h });
const pt = (x: number, y: number): Point => ({ x, y });
const conn = (kind: string, from = "auto", to = "auto") =>
  ({ kind, from: { shapeId: "a", port: from }, to: { shapeId: "b", port: to } }) as Parameters<
    typeof routeConnector
  >[0];

describe("number text", () => {
  it.each([
    [0, "0"],
    [-0, "0"],
    [5, "5"],
    [-5, "-5"],
    [0.5, "0.5"],
    [-0.25, "-0.25"],
    [64 / 6, "10.666666666666666"],
    [140 - 64 / 6, "129.33333333333334"],
    [0.1 + 0.2, "0.30000000000000004"],
    [1e-6, "0.000001"],
    [1e-7, "1e-7"],
    [1.5e-7, "1.5e-7"],
    [1e20, "100000000000000000000"],
    [1e21, "1e+21"],
    [2.5e21, "2.5e+21"],
    [-2.5e21, "-2.5e+21"],
    [Number.MAX_VALUE, "1.7976931348623157e+308"],
    [5e-324, "5e-324"],
  ])("%s is written %s", (n, text) => {
    expect(fmt(n)).toBe(text);
  });

  it.each([NaN, Infinity, -Infinity])("non-finite %s keeps the text parseable", (n) => {
    expect(fmt(n)).toBe("0");
  });

  it("writes -0 as 0 inside path texts", () => {
    expect(polylinePath([pt(-0, -0), pt(1, -0)])).toBe("M 0 0 L 1 0");
  });
});

describe("outlines", () => {
  it.each([
    ["rect", 140, 64, "M 0 0 H 140 V 64 H 0 Z"],
    ["text", 140, 64, "M 0 0 H 140 V 64 H 0 Z"],
    ["no-such-kind", 140, 64, "M 0 0 H 140 V 64 H 0 Z"],
    [
      "round-rect",
      120,
      120,
      "M 14 0 H 106 Q 120 0 120 14 V 106 Q 120 120 106 120 H 14 Q 0 120 0 106 V 14 Q 0 0 14 0 Z",
    ],
    [
      "note",
      120,
      120,
      "M 14 0 H 106 Q 120 0 120 14 V 106 Q 120 120 106 120 H 14 Q 0 120 0 106 V 14 Q 0 0 14 0 Z",
    ],
    [
      "stadium",
      132,
      56,
      "M 28 0 H 104 Q 132 0 132 28 V 28 Q 132 56 104 56 H 28 Q 0 56 0 28 V 28 Q 0 0 28 0 Z",
    ],
    ["ellipse", 132, 56, "M 66 0 A 66 28 0 1 1 66 56 A 66 28 0 1 1 66 0 Z"],
    ["diamond", 140, 90, "M 70 0 L 140 45 L 70 90 L 0 45 Z"],
    ["triangle", 140, 90, "M 70 0 L 140 90 L 0 90 Z"],
    ["arrow", 100, 100, "M 0 22 H 62 V 0 L 100 50 L 62 100 V 78 H 0 Z"],
    ["arrow", 140, 64, "M 0 14.08 H 95.2 V 0 L 140 32 L 95.2 64 V 49.92 H 0 Z"],
    ["parallelogram", 140, 64, "M 25.2 0 L 140 0 L 114.8 64 L 0 64 Z"],
    ["document", 100, 100, "M 0 0 H 100 V 88 Q 75 102.4 50 88 Q 25 84.4 0 92.8 Z"],
  ])("%s %d by %d", (kind, w, h, path) => {
    expect(outlinePath(kind, w, h)).toBe(path);
  });

  it("writes the rounded rectangle's radius with all its digits", () => {
    expect(outlinePath("round-rect", 140, 64).startsWith("M 10.666666666666666 0 H 129.33333333333334 ")).toBe(true);
  });

  it("draws the cloud's lobes as upper half ellipses joined by lines", () => {
    const p = outlinePath("cloud", 100, 100);
    expect(p.startsWith("M 2 62 A 20 22 0 1 1 42 62 L 16 32 A 22 24.200000000000003 0 1 1 60 32 ")).toBe(true);
    expect(p.endsWith(" Z")).toBe(true);
    expect(p.match(/A /g)).toHaveLength(7);
    expect(p.match(/L /g)).toHaveLength(6);
    expect(outlinePath("cloud", 160, 90).startsWith("M 3.200000000000003 55.8 ")).toBe(true);
  });

  it.each([
    [120, 120, "M 102 0 L 120 18 H 102 Z"],
    [60, 200, "M 48 0 L 60 12 H 48 Z"],
  ])("folds a %d by %d note", (w, h, path) => {
    expect(foldPath(w, h)).toBe(path);
  });

  it("offsets a rounded rectangle and clamps its radius to half the box", () => {
    expect(roundedRectPath(10, 20, 30, 10, 50)).toBe(
      "M 15 20 H 35 Q 40 20 40 25 V 25 Q 40 30 35 30 H 15 Q 10 30 10 25 V 25 Q 10 20 15 20 Z",
    );
    expect(roundedRectPath(10, 20, 30, 10, -1)).toBe("M 10 20 H 40 V 30 H 10 Z");
  });

  it.each(["rect", "round-rect", "stadium", "ellipse", "diamond", "arrow", "document", "cloud", "note"])(
    "a zero-size %s still gives well-formed path data",
    (kind) => {
      const p = outlinePath(kind, 0, 0);
      expect(p).toMatch(/^M( -?[0-9.e+-]+)+( [MLHVQAZ]( -?[0-9.e+-]+)*)* Z$/);
      expect(p).not.toMatch(/NaN|Infinity/);
    },
  );
});

describe("wrapText", () => {
  it.each([
    ["Hello wonderful world of diagrams", 13, 124, ["Hello wonderful", "world of", "diagrams"]],
    [
      "x supercalifragilisticexpialidocious y",
      13,
      124,
      ["x", "supercalifragilisticexpialidocious", "y"],
    ],
    ["a\n\n   \nb", 13, 124, ["a", "", "b"]],
    ["", 13, 124, [""]],
    ["   ", 13, 124, [""]],
    ["a\r\nb", 13, 124, ["a", "b"]],
    ["  lead   and\tmid  ", 13, 124, ["lead and mid "]],
    ["abcd efgh", 13, 10, ["abcd", "efgh"]],
    ["a\u00a0b\u2003c\ufeffd", 13, 10, ["a b", "c d"]],
    ["one two three four five", 0, 10, ["one two three four five"]],
    ["one two three four five", 0, 0, ["one two three four five"]],
    ["abcd efgh", 0, -10, ["abcd", "efgh"]],
    ["one two three four five", -0, 10, ["one two three four five"]],
  ])("%j at %d in %d", (text, size, width, lines) => {
    expect(wrapText(text, size, width)).toEqual(lines);
  });

  const long = (n: number, c = "w") => c.repeat(n);
  // Capacity 16 (font size 13, width 124) throughout.
  it.each([
    ["a word of exactly the capacity", long(16), [long(16)]],
    ["a word one longer than the capacity", long(17), [long(17)]],
    ["a word of a million letters", long(1_000_000), [long(1_000_000)]],
    ["a long word between short ones", `a ${long(40)} b`, ["a", long(40), "b"]],
    ["short words that fill the line before a long word", `abcd efgh ijk ${long(20)} z`, ["abcd efgh ijk", long(20), "z"]],
    ["a long word with white space around it, the trailing blank not fitting", `\t ${long(30)}  `, [long(30)]],
    ["long words in a row", `${long(20)} ${long(25, "v")} ${long(18, "u")}`, [long(20), long(25, "v"), long(18, "u")]],
    ["a long word after a line feed", `top\n${long(50)}\nend`, ["top", long(50), "end"]],
    ["thirteen long words: the last is dropped", Array.from({ length: 13 }, (_, i) => long(20 + i)).join(" "), Array.from({ length: 12 }, (_, i) => long(20 + i))],
    ["a long word after twelve lines", `${"x\n".repeat(12)}${long(100_000)}`, Array.from({ length: 12 }, () => "x")],
    ["a long word that ends the twelfth line", `${"x\n".repeat(11)}a ${long(30)} b`, [...Array.from({ length: 11 }, () => "x"), "a"]],
    ["a long word after a paragraph's tenth line", `${"abc ".repeat(40)}${long(70)}`, [...Array.from({ length: 10 }, () => "abc abc abc abc"), long(70)]],
    ["a long word after a paragraph's twelfth line", `${"abc ".repeat(48)}${long(70)}`, Array.from({ length: 12 }, () => "abc abc abc abc")],
    ["a paragraph of a million letters in short words", "ab ".repeat(1_000_000), Array.from({ length: 12 }, () => "ab ab ab ab ab")],
  ])("%s", (_, text, lines) => {
    expect(wrapText(text, 13, 124)).toEqual(lines);
  });

  it("keeps the first 12 lines", () => {
    const text = Array.from({ length: 15 }, (_, i) => `w${i}`).join("\n");
    expect(wrapText(text, 13, 124)).toEqual(Array.from({ length: 12 }, (_, i) => `w${i}`));
  });

  it.each([
    [13, 124, 16],
    [13, 10, 4],
    [0, 10, Infinity],
    [0, 0, Infinity],
    [0, -1, 4],
    [-0, 10, Infinity],
  ])("capacity at size %d in width %d is %d", (size, width, cap) => {
    expect(lineCapacity(size, width)).toBe(cap);
  });

  it.each([
    ["left", "start", 10],
    ["center", "middle", 70],
    ["right", "end", 130],
  ] as const)("places %s text", (align, anchor, x) => {
    const placed = placeShapeText({ w: 140, h: 64, text: "a\nb\nc", style: { fontSize: 16, align } });
    expect(placed.anchor).toBe(anchor);
    expect(placed.lines).toEqual([
      { text: "a", x, y: 12 },
      { text: "b", x, y: 32 },
      { text: "c", x, y: 52 },
    ]);
  });
});

describe("facingSide and ports", () => {
  const a = box(0, 0, 100, 50);
  it.each([
    [50, 25, "s"],
    [150, 75, "s"],
    [150, 74, "e"],
    [-50, 25, "w"],
    [50, -100, "n"],
    [-50, -25, "n"],
  ] as const)("(%d, %d) faces %s", (x, y, side) => {
    expect(facingSide(a, pt(x, y))).toBe(side);
  });

  it("puts ports at the middle of each side", () => {
    expect((["n", "e", "s", "w"] as Side[]).map((s) => portPoint(a, s))).toEqual([
      pt(50, 0),
      pt(100, 25),
      pt(50, 50),
      pt(0, 25),
    ]);
  });
});

describe("routeConnector", () => {
  const A = box(0, 0, 100, 50);
  const B = box(300, 0, 100, 50);
  const D = box(300, 200, 100, 50);

  it("routes side by side shapes", () => {
    const elbow = routeConnector(conn("elbow"), A, B);
    expect(elbow.points).toEqual([pt(100, 25), pt(124, 25), pt(200, 25), pt(276, 25), pt(300, 25)]);
    expect(elbow.kind).toBe("elbow");
    expect(elbow.labelAt).toEqual(pt(200, 25));
    expect(elbow.endAngle).toBe(0);
    expect(elbow.startAngle).toBe(Math.PI);
    expect(Object.keys(elbow)).toEqual(["points", "kind", "labelAt", "endAngle", "startAngle"]);

    const straight = routeConnector(conn("straight"), A, B);
    expect(straight.points).toEqual([pt(100, 25), pt(300, 25)]);
    expect(straight.labelAt).toEqual(pt(200, 25));

    const curve = routeConnector(conn("curve"), A, B);
    expect(curve.points).toEqual([pt(100, 25), pt(236, 25), pt(300, 25)]);
    expect(curve.labelAt).toEqual(pt(236, 25));
  });

  it("routes shapes one below and beside the other", () => {
    const elbow = routeConnector(conn("elbow"), A, D);
    expect(elbow.points).toEqual([pt(50, 50), pt(50, 74), pt(50, 125), pt(350, 125), pt(350, 176), pt(350, 200)]);
    expect(elbow.labelAt).toEqual(pt(350, 125));
    expect(curvePath(routeConnector(conn("curve"), A, D).points)).toBe("M 50 50 Q 200 161 350 200");
    expect(routePath(routeConnector(conn("curve"), A, D))).toBe("M 50 50 Q 200 161 350 200");
    expect(routeConnector(conn("elbow", "e", "n"), A, D).points).toEqual([
      pt(100, 25),
      pt(124, 25),
      pt(350, 25),
      pt(350, 176),
      pt(350, 200),
    ]);
  });

  it("treats an unknown kind as elbow", () => {
    expect(routeConnector(conn("zigzag"), A, B).points).toHaveLength(5);
  });

  // Start sides against the fixed end side "w" of B, and against the end side "n" of D.
  it.each([
    ["n", "w", B, [pt(50, 0), pt(50, -24), pt(50, 25), pt(276, 25), pt(300, 25)]],
    ["s", "w", B, [pt(50, 50), pt(50, 74), pt(50, 25), pt(276, 25), pt(300, 25)]],
    ["e", "w", B, [pt(100, 25), pt(124, 25), pt(200, 25), pt(276, 25), pt(300, 25)]],
    ["w", "w", B, [pt(0, 25), pt(-24, 25), pt(126, 25), pt(276, 25), pt(300, 25)]],
    ["n", "n", D, [pt(50, 0), pt(50, -24), pt(50, 76), pt(350, 76), pt(350, 176), pt(350, 200)]],
    ["e", "e", D, [pt(100, 25), pt(124, 25), pt(274, 25), pt(274, 225), pt(424, 225), pt(400, 225)]],
    ["w", "s", D, [pt(0, 25), pt(-24, 25), pt(350, 25), pt(350, 274), pt(350, 250)]],
  ] as const)("elbow from side %s to side %s", (from, to, target, points) => {
    expect(routeConnector(conn("elbow", from, to), A, target).points).toEqual(points);
  });

  it("keeps every elbow route orthogonal from port to port for all side pairs and placements", () => {
    const sides: Side[] = ["n", "e", "s", "w"];
    const targets = [box(300, 0, 100, 50), box(300, 200, 80, 30), box(-250, -180, 60, 90), box(20, 10, 40, 20), box(0, 0, 100, 50)];
    for (const target of targets) {
      for (const from of sides) {
        for (const to of sides) {
          const r = routeConnector(conn("elbow", from, to), A, target);
          expect(r.points[0]).toEqual(portPoint(A, from));
          expect(r.points[r.points.length - 1]).toEqual(portPoint(target, to));
          for (let i = 1; i < r.points.length; i++) {
            const [p, q] = [r.points[i - 1], r.points[i]];
            expect(p.x === q.x || p.y === q.y).toBe(true);
            expect(Math.abs(p.x - q.x) >= 0.5 || Math.abs(p.y - q.y) >= 0.5).toBe(true);
          }
        }
      }
    }
  });

  it("elbows back over the stubs when the end lies behind the start", () => {
    // From A's east side to the west side of a shape that lies left of it.
    const C = box(-300, 0, 100, 50);
    const r = routeConnector(conn("elbow", "e", "w"), A, C);
    expect(r.points).toEqual([pt(100, 25), pt(124, 25), pt(-100, 25), pt(-324, 25), pt(-300, 25)]);
    expect(r.endAngle).toBe(0);
  });

  it("runs between two coinciding points for a shape joined to itself", () => {
    const straight = routeConnector(conn("straight"), A, A);
    // Both ends face the centre, which lies on no side: "s" for both.
    expect(straight.points).toEqual([pt(50, 50), pt(50, 50)]);
    expect(straight.endAngle).toBe(0);
    expect(straight.startAngle).toBe(0);
    expect(straight.labelAt).toEqual(pt(50, 50));

    const elbow = routeConnector(conn("elbow"), A, A);
    expect(elbow.points).toEqual([pt(50, 50), pt(50, 74), pt(50, 50)]);
    expect(elbow.labelAt).toEqual(pt(50, 74));

    const loop = routeConnector(conn("elbow", "e", "n"), A, A);
    expect(loop.points).toEqual([pt(100, 25), pt(124, 25), pt(50, 25), pt(50, -24), pt(50, 0)]);
    expect(loop.endAngle).toBe(Math.PI / 2);
  });

  it("routes zero-size shapes", () => {
    const r = routeConnector(conn("elbow"), box(10, 10, 0, 0), box(10, 10, 0, 0));
    expect(r.points).toEqual([pt(10, 10), pt(10, 34), pt(10, 10)]);
    const s = routeConnector(conn("straight"), box(0, 0, 0, 0), box(100, 0, 0, 0));
    expect(s.points).toEqual([pt(0, 0), pt(100, 0)]);
  });
});

describe("route helpers", () => {
  it("merges points close in both axes to the last kept point", () => {
    expect(mergeClosePoints([pt(0, 0), pt(0.4, 0.4), pt(0.8, 0.8), pt(0.9, 10), pt(0.9, 10.49)])).toEqual([
      pt(0, 0),
      pt(0.8, 0.8),
      pt(0.9, 10),
    ]);
  });

  it.each([
    [[pt(1, 2)], pt(1, 2)],
    [[pt(0, 0), pt(10, 20)], pt(5, 10)],
    [[pt(0, 0), pt(7, 7), pt(10, 20)], pt(7, 7)],
    [[pt(0, 0), pt(1, 0), pt(2, 0), pt(3, 0)], pt(2, 0)],
    [[pt(0, 0), pt(1, 0), pt(2, 0), pt(3, 0), pt(4, 0)], pt(2, 0)],
  ])("label point of %j", (points, at) => {
    expect(labelPoint(points)).toEqual(at);
  });

  it("keeps collinear corners of an elbow", () => {
    expect(elbowRoute(pt(0, 0), "s", pt(0, 100), "n")).toEqual([pt(0, 0), pt(0, 24), pt(0, 50), pt(0, 76), pt(0, 100)]);
  });

  it("writes polylines", () => {
    expect(polylinePath([pt(100, 25), pt(124, 25.5), pt(-3, 0.1)])).toBe("M 100 25 L 124 25.5 L -3 0.1");
    expect(polylinePath([])).toBe("");
    expect(curvePath([pt(0, 0), pt(1, 1)])).toBe("M 0 0 L 1 1");
    expect(curvePath([pt(0, 0), pt(1, 1), pt(2, 0), pt(9, 9)])).toBe("M 0 0 Q 1 1 2 0");
  });
});

describe("arrowHeadPath", () => {
  it("puts the back corners 10 units behind the tip, 0.4 radians either side", () => {
    const text = arrowHeadPath(pt(300, 25), 0);
    const m = text.match(/^M 300 25 L (\S+) (\S+) L (\S+) (\S+) Z$/);
    expect(m).not.toBeNull();
    const [x1, y1, x2, y2] = m!.slice(1).map(Number);
    expect(x1).toBeCloseTo(290.79, 2);
    expect(y1).toBeCloseTo(28.89, 2);
    expect(x2).toBeCloseTo(290.79, 2);
    expect(y2).toBeCloseTo(21.11, 2);
  });

  it("takes a size", () => {
    const m = arrowHeadPath(pt(0, 0), Math.PI / 2, 20).match(/^M 0 0 L (\S+) (\S+) L (\S+) (\S+) Z$/)!;
    const [x1, y1, x2, y2] = m.slice(1).map(Number);
    expect(Math.hypot(x1, y1)).toBeCloseTo(20, 9);
    expect(y1).toBeLessThan(0);
    expect(y2).toBeLessThan(0);
    expect(x1).toBeCloseTo(-x2, 9);
  });
});

describe("hit tests", () => {
  it.each([
    [[pt(0, 0)], pt(0, 0), 6, false],
    [[], pt(0, 0), 6, false],
    [[pt(0, 0), pt(100, 0)], pt(50, 6), 6, true],
    [[pt(0, 0), pt(100, 0)], pt(50, 6.01), 6, false],
    [[pt(0, 0), pt(100, 0)], pt(106, 0), 6, true],
    [[pt(0, 0), pt(100, 0)], pt(-6, 0.01), 6, false],
    [[pt(5, 5), pt(5, 5)], pt(5, 8), 3, true],
    [[pt(0, 0), pt(10, 0), pt(10, 10)], pt(13, 5), 3, true],
  ])("hitPolyline %j at %j within %d is %s", (points, p, t, hit) => {
    expect(hitPolyline(points, p, t)).toBe(hit);
  });

  it("measures to a segment's end when the projection falls outside", () => {
    expect(distanceToSegment(pt(-3, 4), pt(0, 0), pt(10, 0))).toBe(5);
    expect(distanceToSegment(pt(13, 4), pt(0, 0), pt(10, 0))).toBe(5);
    expect(distanceToSegment(pt(3, 4), pt(0, 0), pt(0, 0))).toBe(5);
  });

  it.each([
    [pt(10, 20), box(10, 20, 30, 40), 0, true],
    [pt(40, 60), box(10, 20, 30, 40), 0, true],
    [pt(40.01, 60), box(10, 20, 30, 40), 0, false],
    [pt(8, 18), box(10, 20, 30, 40), 2, true],
    [pt(42, 62), box(10, 20, 30, 40), 2, true],
    [pt(42.01, 62), box(10, 20, 30, 40), 2, false],
    [pt(5, 5), box(5, 5, 0, 0), 0, true],
  ])("pointInRect %j in %j grown by %d is %s", (p, b, m, inside) => {
    expect(pointInRect(p, b, m)).toBe(inside);
  });

  it("picks a curve along the drawn curve, not its control polygon", () => {
    const route = { kind: "curve" as const, points: [pt(0, 0), pt(100, 100), pt(200, 0)] };
    // The curve's apex is at (100, 50); the control point (100, 100) is far off it.
    expect(hitRoute(route, pt(100, 50), 1)).toBe(true);
    expect(hitRoute(route, pt(100, 98), 6)).toBe(false);
    expect(hitPolyline(route.points, pt(100, 98), 6)).toBe(true);
    expect(distanceToRoute(route, pt(100, 60))).toBeCloseTo(10, 1);
    expect(hitRoute(route, pt(300, 300), 6)).toBe(false);
  });

  it("picks polylines like hitPolyline", () => {
    const route = { kind: "elbow" as const, points: [pt(0, 0), pt(10, 0), pt(10, 10)] };
    expect(hitRoute(route, pt(13, 5), 3)).toBe(true);
    expect(hitRoute(route, pt(5, 5), 3)).toBe(false);
    expect(hitRoute({ kind: "straight", points: [pt(1, 1)] }, pt(1, 1), 3)).toBe(false);
  });
});

describe("escapeXml", () => {
  it.each([
    ['a<b & "c"', "a&lt;b &amp; &quot;c&quot;"],
    ["it's > x", "it&apos;s &gt; x"],
    ["&amp;", "&amp;amp;"],
    ["tab\tlf\ncr\r", "tab\tlf\ncr\r"],
    ["a\u0000b\u0008c\u000bd\u000ce\u001ff", "abcdef"],
    ["x\ufffey\uffffz\ufffd", "xyz\ufffd"],
    ["lone \ud800 high, lone \udc00 low", "lone  high, lone  low"],
    ["pair \ud83d\ude00 kept", "pair \ud83d\ude00 kept"],
    ["reversed \ude00\ud83d", "reversed "],
    ["\u007f\u0085 kept", "\u007f\u0085 kept"],
  ])("%j", (text, escaped) => {
    expect(escapeXml(text)).toBe(escaped);
  });
});

describe("snapping", () => {
  const moving = [box(100, 100, 140, 64)];

  it.each([
    ["grid only", [], 16, true, true, { x: 12, y: 12, guides: [] }],
    [
      "grid and guides",
      [box(250, 110, 100, 50)],
      16,
      true,
      true,
      {
        x: 10,
        y: 10,
        guides: [
          { axis: "x", at: 250 },
          { axis: "y", at: 110 },
        ],
      },
    ],
    ["neither", [box(250, 110, 100, 50)], 16, false, false, { x: 13, y: 7, guides: [] }],
    ["guides off", [box(250, 110, 100, 50)], 16, true, false, { x: 12, y: 12, guides: [] }],
    ["grid size 0", [], 0, true, true, { x: 13, y: 7, guides: [] }],
    ["grid size negative", [], -16, true, true, { x: 13, y: 7, guides: [] }],
    ["guide on y only", [box(1000, 172, 10, 10)], 0, false, true, { x: 13, y: 8, guides: [{ axis: "y", at: 172 }] }],
  ] as const)("%s", (_name, others, g, grid, guides, result) => {
    expect(snapMove(moving, others as unknown as Box[], 13, 7, g, grid, guides)).toEqual(result);
  });

  it("moves nothing without moving shapes", () => {
    expect(snapMove([], [box(0, 0, 10, 10)], 13, 7, 16, true, true)).toEqual({ x: 0, y: 0, guides: [] });
  });

  it("puts the union box's left and top edges on grid lines from an off-grid start", () => {
    expect(snapMove([box(1, 1, 10, 10)], [], 5, 5, 4, true, false)).toEqual({ x: 7, y: 7, guides: [] });
    expect(snapMove([box(0.5, 3, 10, 10)], [], 3.4, -1, 4, true, false)).toEqual({ x: 3.5, y: 1, guides: [] });
  });

  it("snaps the union box of several shapes", () => {
    const r = snapMove([box(100, 100, 10, 10), box(50, 200, 10, 10)], [], 3, 3, 16, true, false);
    // Union left/top at (53, 103) snaps to (48, 96).
    expect(r).toEqual({ x: -2, y: -4, guides: [] });
  });

  it("snaps to +0, never -0, just left of or above the origin", () => {
    expect(snapMove([box(0, 0, 10, 10)], [], -4, -7, 16, true, false)).toEqual({ x: 0, y: 0, guides: [] });
  });

  it("rounds halves toward positive infinity", () => {
    expect(snapPoint(-40, -40, 16, true)).toEqual({ x: -32, y: -32 });
    expect(snapPoint(40, 8, 16, true)).toEqual({ x: 48, y: 16 });
  });

  it("lets the earlier other shape win a tie", () => {
    // Moving box left edge at 100 (no grid): others at 104 and 96 are 4 away each way.
    const r = snapMove([box(100, 500, 100, 10)], [box(104, 0, 1000, 1), box(96, 0, 1000, 1)], 0, 0, 16, false, true);
    expect(r.x).toBe(4);
    expect(r.guides).toEqual([{ axis: "x", at: 104 }]);
    const s = snapMove([box(100, 500, 100, 10)], [box(96, 0, 1000, 1), box(104, 0, 1000, 1)], 0, 0, 16, false, true);
    expect(s.x).toBe(-4);
    expect(s.guides).toEqual([{ axis: "x", at: 96 }]);
  });

  it("prefers a nearer match of a later shape and ignores matches beyond 6", () => {
    const others = [box(95, 0, 3, 1), box(101, 0, 1000, 1), box(200, 0, 1, 1)];
    const r = snapMove([box(100, 500, 10, 10)], others, 0, 0, 16, false, true);
    expect(r.x).toBe(1);
    expect(r.guides).toEqual([{ axis: "x", at: 101 }]);
    expect(snapMove([box(100, 500, 10, 10)], [box(90, 0, 3.9, 1)], 0, 0, 16, false, true)).toEqual({ x: 0, y: 0, guides: [] });
    // Exactly 6 away still snaps, on either side.
    expect(snapMove([box(100, 500, 10, 10)], [box(90, 0, 4, 1)], 0, 0, 16, false, true)).toEqual({ x: -6, y: 0, guides: [{ axis: "x", at: 94 }] });
    expect(snapMove([box(100, 500, 10, 10)], [box(116, 0, 4, 1)], 0, 0, 16, false, true)).toEqual({ x: 6, y: 0, guides: [{ axis: "x", at: 116 }] });
  });

  it("gives the same results from a plan made once as the direct rule, ties and all", () => {
    // The direct rule, written out plainly: grid on the union box's top-left,
    // then per other box the 3 by 3 lines of each axis, first nearest wins.
    const direct = (m: Box[], o: Box[], dx: number, dy: number, g: number, grid: boolean, guides: boolean) => {
      if (m.length === 0) return { x: 0, y: 0, guides: [] as { axis: string; at: number }[] };
      const union = (ox: number, oy: number) => {
        const x = Math.min(...m.map((b) => b.x + ox));
        const y = Math.min(...m.map((b) => b.y + oy));
        return { x, y, w: Math.max(...m.map((b) => b.x + ox + b.w)) - x, h: Math.max(...m.map((b) => b.y + oy + b.h)) - y };
      };
      let sx = dx;
      let sy = dy;
      if (grid && g > 0) {
        const u = union(dx, dy);
        const nx = (Math.round(u.x / g) + 0) * g - (u.x - dx);
        const ny = (Math.round(u.y / g) + 0) * g - (u.y - dy);
        if (Math.abs(nx - dx) <= g / 2) sx = nx;
        if (Math.abs(ny - dy) <= g / 2) sy = ny;
      }
      if (!guides || o.length === 0) return { x: sx, y: sy, guides: [] };
      const d = union(sx, sy);
      const lines = (p: number, size: number) => [p, p + size / 2, p + size];
      let bx: [number, number] | null = null;
      let by: [number, number] | null = null;
      for (const e of o) {
        for (const line of lines(d.x, d.w))
          for (const at of lines(e.x, e.w)) if (Math.abs(at - line) <= 6 && (!bx || Math.abs(at - line) < Math.abs(bx[0]))) bx = [at - line, at];
        for (const line of lines(d.y, d.h))
          for (const at of lines(e.y, e.h)) if (Math.abs(at - line) <= 6 && (!by || Math.abs(at - line) < Math.abs(by[0]))) by = [at - line, at];
      }
      const found = [];
      if (bx) found.push({ axis: "x", at: bx[1] });
      if (by) found.push({ axis: "y", at: by[1] });
      return { x: sx + (bx ? bx[0] : 0), y: sy + (by ? by[0] : 0), guides: found };
    };
    // A small deterministic generator; coordinates on a coarse half-unit lattice
    // (and some fractions) so that ties, exact distances of 6 and halves occur often.
    let seed = 12345;
    const rnd = () => {
      seed = (seed * 1103515245 + 12345) % 2147483648;
      return seed / 2147483648;
    };
    const coord = () => (rnd() < 0.8 ? Math.round(rnd() * 160 - 40) / 2 : rnd() * 80 - 20);
    const size = () => (rnd() < 0.1 ? 0 : rnd() < 0.8 ? Math.round(rnd() * 40) / 2 : rnd() * 20);
    const boxes = (n: number) => Array.from({ length: n }, () => box(coord(), coord(), size(), size()));
    let guided = 0;
    for (let round = 0; round < 300; round++) {
      const m = boxes(round % 7 === 0 ? 0 : 1 + Math.floor(rnd() * 3));
      const o = boxes(Math.floor(rnd() * 12));
      const g = [16, 4, 5, 0, -8][round % 5];
      const plan = planSnapMove(m, o);
      for (let k = 0; k < 8; k++) {
        const dx = rnd() < 0.5 ? Math.round(rnd() * 40 - 20) / 2 : rnd() * 30 - 15;
        const dy = rnd() < 0.5 ? Math.round(rnd() * 40 - 20) / 2 : rnd() * 30 - 15;
        for (const [grid, guides] of [
          [true, true],
          [false, true],
          [true, false],
        ] as const) {
          const want = direct(m, o, dx, dy, g, grid, guides);
          expect(snapPlannedMove(plan, dx, dy, g, grid, guides)).toEqual(want);
          expect(snapMove(m, o, dx, dy, g, grid, guides)).toEqual(want);
          guided += want.guides.length;
        }
      }
    }
    // The cases do exercise the guides.
    expect(guided).toBeGreaterThan(1000);
  });

  it.each([
    [13, 7, 16, true, { x: 16, y: 0 }],
    [13, 7, 0, true, { x: 13, y: 7 }],
    [13, 7, 16, false, { x: 13, y: 7 }],
    [-4, -7, 16, true, { x: 0, y: 0 }],
  ])("snapPoint(%d, %d) on %d snap %s", (x, y, g, on, p) => {
    expect(snapPoint(x, y, g, on)).toEqual(p);
  });
});
