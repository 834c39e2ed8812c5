import { describe, expect, it } from "vitest";
import type { DiagramObject } from "../model/document";
import { createConnector, createShape } from "../model/document";
import type { DragPlan } from "./dragPlan";
import { LIVE, MOVING, STILL } from "./dragPlan";
import type { DrawnPage } from "./drawnPage";
import { selectedNear } from "./selectedNear";

// Drawn: connectors c0 (still), c1 (live), c2 (moving); shapes s0 (still), s1 (moving), s2 (moving).
const objects: DiagramObject[] = [
  { ...createConnector("s0", "s1"), id: "c0" },
  { ...createConnector("s0", "s1"), id: "c1" },
  { ...createConnector("s1", "s2"), id: "c2" },
  { ...createShape("rect", 0, 0), id: "s0" },
  { ...createShape("rect", 0, 0), id: "s1" },
  { ...createShape("rect", 0, 0), id: "s2" },
];
const drawn = { objects, connectorCount: 3 } as DrawnPage;
const plan = { roles: Uint8Array.from([STILL, LIVE, MOVING, STILL, MOVING, MOVING]) } as DragPlan;
const all = Int32Array.from([0, 1, 2, 3, 4, 5]);
const ids = (r: ReturnType<typeof selectedNear>) => Object.fromEntries(Object.entries(r).map(([k, v]) => [k, v.map((o: DiagramObject) => o.id)]));

describe("the selection marked near the view", () => {
  it.each([
    ["without a gesture, every selected object near the view", null, all, all, { shapes: ["s0", "s1"], connectors: ["c0", "c1", "c2"], movingShapes: [], movingConnectors: [] }],
    ["during a gesture, still and moving apart, live connectors left out", plan, all, all, { shapes: ["s0"], connectors: ["c0"], movingShapes: ["s1"], movingConnectors: ["c2"] }],
    ["moving objects only when near the shifted view", plan, all, Int32Array.from([3]), { shapes: ["s0"], connectors: ["c0"], movingShapes: [], movingConnectors: [] }],
    ["nothing far from the view", null, Int32Array.from([5]), null, { shapes: [], connectors: [], movingShapes: [], movingConnectors: [] }],
  ] as const)("%s", (_, p, shown, movingShown, want) => {
    const selected = new Set(["c0", "c1", "c2", "s0", "s1"]);
    expect(ids(selectedNear(drawn, shown, selected, p, p ? movingShown : null))).toEqual(want);
  });

  it.each([
    ["without a gesture", null, { shapes: ["s0", "s1", "s2"], connectors: ["c0", "c1", "c2"], movingShapes: [], movingConnectors: [] }],
    ["during a gesture", plan, { shapes: ["s0"], connectors: ["c0"], movingShapes: ["s1", "s2"], movingConnectors: ["c2"] }],
  ] as const)("with the whole page selected, %s, marks what a set of every id marks", (_, p, want) => {
    const everyId = new Set(objects.map((o) => o.id));
    const movingShown = p ? all : null;
    expect(ids(selectedNear(drawn, all, null, p, movingShown))).toEqual(want);
    expect(ids(selectedNear(drawn, all, everyId, p, movingShown))).toEqual(want);
  });
});
