import { describe, expect, it } from "vitest";
import type { Connector, DiagramObject, Layer, Page, Shape } from "../model/document";
import { createConnector, createLayer, createPage, createShape } from "../model/document";
import { drawnPage } from "./drawnPage";
import { LIVE, MAX_IN_PLACE_RUNS, MOVING, movingRuns, planDrag, STILL } from "./dragPlan";

function pageWith(...layers: Array<Partial<Layer> & { objects: DiagramObject[] }>): Page {
  const p = createPage();
  return { ...p, layers: layers.map((l, i) => ({ ...createLayer("Layer " + (i + 1)), ...l })) };
}

const shape = (id: string, x: number): Shape => ({ ...createShape("rect", x, 0, 80, 40), id });
const link = (id: string, a: Shape, b: Shape): Connector => ({ ...createConnector(a.id, b.id, "straight"), id });

describe("the plan of a move or resize", () => {
  const [a, b, c, hidden] = [shape("a", 0), shape("b", 200), shape("c", 400), shape("h", 600)];
  const ab = link("ab", a, b);
  const bc = link("bc", b, c);
  const ca = link("ca", c, a);
  const toHidden = link("ah", a, hidden);
  const page = pageWith({ objects: [a, b, c, ab, bc, ca, toHidden] }, { objects: [hidden], visible: false });
  const drawn = drawnPage(page);

  /** Roles by id, in drawing order. */
  const roles = (moving: Shape[], kind: "move" | "resize") => {
    const plan = planDrag(drawn, moving, kind)!;
    return Object.fromEntries(drawn.objects.map((o, i) => [o.id, plan.roles[i]]));
  };

  it("draws connectors first and leaves out those whose shape is not drawn", () => {
    expect(drawn.objects.map((o) => o.id)).toEqual(["ab", "bc", "ca", "a", "b", "c"]);
    expect(drawn.connectorCount).toBe(3);
  });

  it.each([
    ["moving one shape re-routes its two connectors", [a], "move", { ab: LIVE, bc: STILL, ca: LIVE, a: MOVING, b: STILL, c: STILL }],
    ["moving two shapes carries the connector between them", [a, b], "move", { ab: MOVING, bc: LIVE, ca: LIVE, a: MOVING, b: MOVING, c: STILL }],
    ["moving everything re-routes nothing", [a, b, c], "move", { ab: MOVING, bc: MOVING, ca: MOVING, a: MOVING, b: MOVING, c: MOVING }],
    ["resizing a shape re-routes every connector it has", [b], "resize", { ab: LIVE, bc: LIVE, ca: STILL, a: STILL, b: MOVING, c: STILL }],
  ] as const)("%s", (_, moving, kind, want) => {
    expect(roles([...moving], kind)).toEqual(want);
  });

  it("plans nothing when nothing drawn moves", () => {
    expect(planDrag(drawn, [], "move")).toBeNull();
    expect(planDrag(drawn, [hidden], "move")).toBeNull();
  });

  it("keeps the moving objects in place unless they fall into too many runs", () => {
    const shapes = Array.from({ length: 5 * MAX_IN_PLACE_RUNS }, (_, i) => shape("s" + i, i * 100));
    const d = drawnPage(pageWith({ objects: shapes }));
    expect(planDrag(d, shapes.slice(3, 40), "move")!.inPlace).toBe(true);
    expect(planDrag(d, shapes.filter((_, i) => i % 4 === 0), "move")!.inPlace).toBe(false);
    expect(planDrag(d, shapes.filter((_, i) => i % 4 === 0).slice(0, MAX_IN_PLACE_RUNS), "move")!.inPlace).toBe(true);
  });

  it.each([
    [[0, 0, 0, 0], 2, 0],
    [[1, 1, 1, 1], 2, 2], // connectors and shapes are separate runs
    [[1, 1, 1, 1], 0, 1],
    [[1, 0, 1, 2, 1, 1], 6, 3], // a live connector (2) breaks a run
    [[0, 1, 1, 0, 1, 0], 6, 2],
  ])("counts the runs of %j with %d connectors as %d", (r, cc, want) => {
    expect(movingRuns(Uint8Array.from(r), cc)).toBe(want);
  });
});
