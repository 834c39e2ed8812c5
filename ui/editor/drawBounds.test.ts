import { describe, expect, it } from "vitest";
import type { Connector, Shape } from "../model/document";
import { createConnector, createShape } from "../model/document";
import { ARROW_HEAD_SIZE, placeShapeText, routeConnector } from "../model/geometry";
import { connectorExtent, shapeExtent } from "./drawBounds";

type Extent = readonly [number, number, number, number];
const holds = (e: Extent, x: number, y: number) => x >= e[0] && x <= e[2] && y >= e[1] && y <= e[3];

const base = createShape("rect", 100, 50, 140, 64);
const withText = (text: string, patch: Partial<Shape["style"]> = {}, more: Partial<Shape> = {}): Shape => ({
  ...base,
  ...more,
  text,
  style: { ...base.style, ...patch },
});

describe("drawing extents", () => {
  it.each([
    ["an empty shape", withText("")],
    ["a short text", withText("Shape 1")],
    ["a long paragraph", withText("lorem ipsum dolor sit amet ".repeat(12))],
    ["an over-long word", withText("x".repeat(80))],
    ["many lines", withText("a\nb\nc\nd\ne\nf\ng\nh\ni\nj\nk\nl\nm\nn")],
    ["left-aligned text", withText("a rather long line of text here", { align: "left" })],
    ["right-aligned text", withText("a rather long line of text here", { align: "right" })],
    ["a narrow shape", withText("two words", {}, { w: 20, h: 10 })],
    ["a big font", withText("Big", { fontSize: 60 })],
  ])("of %s hold its box and every line of its text at a full em per character", (_, s) => {
    const e = shapeExtent(s);
    expect(holds(e, s.x, s.y) && holds(e, s.x + s.w, s.y + s.h)).toBe(true);
    const f = s.style.fontSize;
    const placed = placeShapeText(s);
    for (const line of placed.lines) {
      const w = line.text.length * f;
      const left = placed.anchor === "start" ? line.x : placed.anchor === "end" ? line.x - w : line.x - w / 2;
      for (const y of [line.y - f / 2, line.y + f / 2]) {
        expect(holds(e, s.x + left, s.y + y)).toBe(true);
        expect(holds(e, s.x + left + w, s.y + y)).toBe(true);
      }
    }
  });

  it.each([
    ["a shape's text", (f: number) => shapeExtent(withText("wide".repeat(8), { fontSize: f }, { w: 400 })), 32],
    ["a connector's label", (f: number) => connectorExtent({ ...createConnector("a", "b"), label: "wide".repeat(8), style: { ...createConnector("a", "b").style, fontSize: f } }, a, a), 32],
  ])("of %s at a negative font size hold it at the size it is drawn at", (_, extent, chars) => {
    // A negative size is no usable value: the text is drawn at its style's default size, 12 or more.
    const e = extent(-2);
    expect(e[2] - e[0]).toBeGreaterThanOrEqual(chars * 12);
  });

  it.each([0, 30, 90, 180, 45.5])("of a shape rotated by %d degrees hold its rotated corners", (rotation) => {
    const s = withText("", {}, { rotation });
    const e = shapeExtent(s);
    const cx = s.x + s.w / 2;
    const cy = s.y + s.h / 2;
    const t = (rotation * Math.PI) / 180;
    for (const [dx, dy] of [[-s.w / 2, -s.h / 2], [s.w / 2, -s.h / 2], [s.w / 2, s.h / 2], [-s.w / 2, s.h / 2]]) {
      expect(holds(e, cx + dx * Math.cos(t) - dy * Math.sin(t), cy + dx * Math.sin(t) + dy * Math.cos(t))).toBe(true);
    }
  });

  const a: Shape = { ...createShape("rect", 0, 0, 80, 40), id: "a" };
  const placements: Array<[string, Shape]> = [
    ["beside", { ...createShape("rect", 300, 0, 80, 40), id: "b" }],
    ["below", { ...createShape("rect", 0, 300, 80, 40), id: "b" }],
    ["overlapping", { ...createShape("rect", 20, 10, 80, 40), id: "b" }],
    ["diagonal", { ...createShape("rect", -400, 250, 80, 40), id: "b" }],
  ];
  const cases = placements.flatMap(([where, b]) =>
    (["straight", "elbow", "curve"] as const).flatMap((kind) =>
      (["auto", "n", "s"] as const).map((port) => [`${kind} ${where}, port ${port}`, kind, port, b] as const),
    ),
  );

  it.each(cases)("of a %s connector hold its route, its arrowheads and its label", (_, kind, port, b) => {
    const c: Connector = { ...createConnector("a", "b", kind), to: { shapeId: "b", port }, endArrow: "arrow", startArrow: "arrow", label: "a label" };
    const e = connectorExtent(c, a, b);
    const r = routeConnector(c, a, b);
    for (const p of r.points) {
      expect(holds(e, p.x - ARROW_HEAD_SIZE, p.y - ARROW_HEAD_SIZE) && holds(e, p.x + ARROW_HEAD_SIZE, p.y + ARROW_HEAD_SIZE)).toBe(true);
    }
    const half = (c.label.length * c.style.fontSize) / 2;
    expect(holds(e, r.labelAt.x - half, r.labelAt.y - c.style.fontSize) && holds(e, r.labelAt.x + half, r.labelAt.y + c.style.fontSize)).toBe(true);
  });
});
