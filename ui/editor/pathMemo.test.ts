import { describe, expect, it } from "vitest";
import type { Connector, Shape } from "../model/document";
import { createConnector, createShape } from "../model/document";
import { routeConnector, routePath } from "../model/geometry";
import { connectorPaths, connectorRoute, shapePaths } from "./pathMemo";

const a: Shape = { ...createShape("rect", 0, 0, 80, 40), id: "a" };
const b: Shape = { ...createShape("ellipse", 300, 100, 132, 56), id: "b" };
const c: Connector = { ...createConnector("a", "b", "elbow"), id: "c", endArrow: "arrow", startArrow: "arrow" };

describe("routes remembered per record", () => {
  it("routes once for the same connector and end records, and as the model does", () => {
    const first = connectorRoute(c, a, b);
    expect(first).toEqual(routeConnector(c, a, b));
    expect(connectorRoute(c, a, b)).toBe(first);
    expect(connectorPaths(c, a, b).route).toBe(first);
    expect(connectorPaths(c, a, b).line).toBe(routePath(first));
  });

  it.each([
    ["its own record", () => [{ ...c, kind: "curve" as const }, a, b] as const],
    ["its start shape's record", () => [c, { ...a, x: 40 }, b] as const],
    ["its end shape's record", () => [c, a, { ...b }] as const],
  ])("routes afresh after a change of %s", (_, changed) => {
    const before = connectorRoute(c, a, b);
    const [cc, ca, cb] = changed();
    const after = connectorRoute(cc, ca, cb);
    expect(after).not.toBe(before);
    expect(after).toEqual(routeConnector(cc, ca, cb));
  });

  it("draws both arrowheads, and none for a connector without", () => {
    expect(connectorPaths(c, a, b).arrows.match(/M /g)).toHaveLength(2);
    expect(connectorPaths({ ...c, startArrow: "none", endArrow: "none" }, a, b).arrows).toBe("");
  });

  it.each([
    ["an unrotated shape at its place", a, undefined, "M 0 0"],
    ["a rotated shape at the origin, placed by its transform", { ...a, x: 10, y: 20, rotation: 30 }, "translate(10 20) rotate(30 40 20)", "M 0 0"],
    ["a moved shape moved", { ...a, x: 10, y: 20 }, undefined, "M 10 20"],
  ])("outlines %s", (_, s, transform, start) => {
    const p = shapePaths(s);
    expect(p.transform).toBe(transform);
    expect(p.outline.startsWith(start)).toBe(true);
    expect(shapePaths(s)).toBe(p);
  });

  it("gives a note its folded corner and other kinds none", () => {
    expect(shapePaths({ ...a, kind: "note" }).fold).not.toBe("");
    expect(shapePaths(a).fold).toBe("");
  });
});
