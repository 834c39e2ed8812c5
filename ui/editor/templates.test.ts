import { describe, expect, it } from "vitest";
import { isConnector, isShape } from "../model/document";
import type { Connector, DiagramDocument, Shape } from "../model/document";
import { buildMindMap, buildOrgChart, buildProcessFlow, buildRecruitingPipeline, TEMPLATES, templateFileName } from "./templates";

type ShapeRow = [kind: string, text: string, x: number, y: number, w: number, h: number, fill: string];
type LinkRow = [from: number, to: number, label?: string];

const P = "#eef3fb";
const W = "#ffffff";

const ORG: ShapeRow[] = [
  ["round-rect", "Director", 430, 40, 200, 64, W],
  ["round-rect", "Operations", 120, 180, 180, 64, P],
  ["round-rect", "Hiring", 440, 180, 180, 64, P],
  ["round-rect", "Client team", 760, 180, 180, 64, P],
  ["round-rect", "Coordinator", 40, 330, 160, 56, W],
  ["round-rect", "Coordinator", 220, 330, 160, 56, W],
  ["round-rect", "Recruiter", 400, 330, 160, 56, W],
  ["round-rect", "Recruiter", 580, 330, 160, 56, W],
  ["round-rect", "Account lead", 720, 330, 160, 56, W],
  ["round-rect", "Account lead", 900, 330, 160, 56, W],
];
const ORG_LINKS: LinkRow[] = [[1, 2], [1, 3], [1, 4], [2, 5], [2, 6], [3, 7], [3, 8], [4, 9], [4, 10]];

const FLOW: ShapeRow[] = [
  ["stadium", "Start", 40, 200, 140, 56, W],
  ["round-rect", "Receive request", 240, 200, 160, 56, P],
  ["diamond", "Complete?", 460, 174, 160, 108, P],
  ["round-rect", "Revise", 460, 360, 160, 56, P],
  ["round-rect", "Approve", 700, 200, 160, 56, P],
  ["document", "Send notice", 920, 194, 160, 68, P],
  ["stadium", "Done", 1140, 200, 140, 56, W],
];
const FLOW_LINKS: LinkRow[] = [[1, 2], [2, 3], [3, 5, "Yes"], [3, 4, "No"], [4, 2], [5, 6], [6, 7]];

const PIPELINE: ShapeRow[] = [
  ["round-rect", "Sourced", 40, 60, 170, 56, W],
  ["round-rect", "Screened", 230, 60, 170, 56, W],
  ["round-rect", "Interview", 420, 60, 170, 56, W],
  ["round-rect", "Submitted", 610, 60, 170, 56, W],
  ["round-rect", "Offer", 800, 60, 170, 56, W],
  ["round-rect", "Placed", 990, 60, 170, 56, "#ffe3c2"],
  ["note", "Morgan T.\nOps manager", 40, 180, 170, 120, "#fff4d6"],
  ["note", "Kim D.\nSafety lead", 230, 180, 170, 120, "#fff4d6"],
  ["note", "Drew N.\nSuperintendent", 420, 180, 170, 120, "#fff4d6"],
  ["note", "Casey M.\nProject engineer", 610, 180, 170, 120, "#fff4d6"],
];
const PIPELINE_LINKS: LinkRow[] = [[1, 2], [2, 3], [3, 4], [4, 5], [5, 6]];

const MIND: ShapeRow[] = [
  ["cloud", "Idea", 520, 260, 200, 100, W],
  ["round-rect", "People", 160, 80, 160, 56, P],
  ["round-rect", "Process", 920, 80, 160, 56, P],
  ["round-rect", "Tools", 160, 480, 160, 56, P],
  ["round-rect", "Risks", 920, 480, 160, 56, P],
  ["rect", "Roles", 40, 20, 130, 44, P],
  ["rect", "Skills", 40, 140, 130, 44, P],
  ["rect", "Steps", 1070, 20, 130, 44, P],
  ["rect", "Timing", 1070, 140, 130, 44, P],
  ["rect", "Software", 40, 430, 130, 44, P],
  ["rect", "Files", 40, 550, 130, 44, P],
  ["rect", "Blockers", 1070, 430, 130, 44, P],
  ["rect", "Fallbacks", 1070, 550, 130, 44, P],
];
const MIND_LINKS: LinkRow[] = [[1, 2], [1, 3], [1, 4], [1, 5], [2, 6], [2, 7], [3, 8], [3, 9], [4, 10], [4, 11], [5, 12], [5, 13]];

const CASES = [
  { build: buildOrgChart, page: "Org chart", shapes: ORG, links: ORG_LINKS, kind: "elbow" },
  { build: buildProcessFlow, page: "Process flow", shapes: FLOW, links: FLOW_LINKS, kind: "elbow" },
  { build: buildRecruitingPipeline, page: "Recruiting pipeline", shapes: PIPELINE, links: PIPELINE_LINKS, kind: "straight" },
  { build: buildMindMap, page: "Mind map", shapes: MIND, links: MIND_LINKS, kind: "curve" },
] as const;

function objectsOf(doc: DiagramDocument) {
  expect(doc.pages).toHaveLength(1);
  const page = doc.pages[0];
  expect(doc.currentPageId).toBe(page.id);
  expect(page.layers.map((l) => l.name)).toEqual(["Layer 1"]);
  return { page, objects: page.layers[0].objects };
}

describe.each(CASES)("the $page template", ({ build, page: pageName, shapes, links, kind }) => {
  const doc = build();
  const { page, objects } = objectsOf(doc);
  const placed = objects.filter(isShape);
  const wired = objects.filter(isConnector);

  it("is one page of one layer named after the template, with new-page values", () => {
    expect(page.name).toBe(pageName);
    expect([page.width, page.height, page.background, page.guides]).toEqual([1600, 1100, "#f7f4ee", true]);
    expect(page.grid).toEqual({ size: 16, visible: true, snap: true });
    expect(doc.format).toBe("tqorvane");
    expect(doc.appVersion).toBe("0.1.4");
  });

  it("holds its shapes, then its connectors, in the listed order", () => {
    expect(objects.map((o) => o.type)).toEqual([...shapes.map(() => "shape"), ...links.map(() => "connector")]);
  });

  it("places each shape with its kind, text, position, size and fill", () => {
    expect(placed.map((s: Shape) => [s.kind, s.text, s.x, s.y, s.w, s.h, s.style.fill])).toEqual(shapes);
    for (const s of placed) expect(s.rotation).toBe(0);
  });

  it("styles the shapes as templates do: semi-bold centred, notes regular and left-aligned", () => {
    for (const s of placed) {
      const note = s.kind === "note";
      expect(s.style).toEqual({
        fill: s.style.fill,
        stroke: "#16397a",
        strokeWidth: 1.75,
        fontFamily: "system-ui, 'Segoe UI', sans-serif",
        fontSize: 13,
        fontWeight: note ? 500 : 600,
        fontStyle: "normal",
        color: "#12233f",
        align: note ? "left" : "center",
      });
    }
  });

  it("wires its connectors between the listed shapes with their labels and kind", () => {
    const indexOf = new Map(placed.map((s, i) => [s.id, i + 1]));
    expect(wired.map((c: Connector) => [indexOf.get(c.from.shapeId), indexOf.get(c.to.shapeId), c.label])).toEqual(
      links.map(([a, b, label]) => [a, b, label ?? ""]),
    );
    for (const c of wired) {
      expect(c.kind).toBe(kind);
      expect([c.from.port, c.to.port, c.startArrow, c.endArrow]).toEqual(["auto", "auto", "none", "arrow"]);
      expect(c.style).toEqual({ stroke: "#16397a", strokeWidth: 1.75, fontFamily: "system-ui, 'Segoe UI', sans-serif", fontSize: 12, color: "#12233f" });
    }
  });

  it("gives every object a new identifier on each build", () => {
    const again = objectsOf(build()).objects.map((o) => o.id);
    const ids = objects.map((o) => o.id);
    expect(new Set([...ids, ...again]).size).toBe(ids.length * 2);
    expect(ids.every((id, i) => id.startsWith(objects[i].type === "shape" ? "s_" : "c_"))).toBe(true);
  });
});

describe("TEMPLATES", () => {
  it("lists the four templates in order with their texts and builders", () => {
    expect(TEMPLATES.map((t) => [t.id, t.name, t.description])).toEqual([
      ["org", "Org chart", "A simple office structure you can rename."],
      ["flow", "Process flow", "A start-to-finish flowchart with a decision."],
      ["pipeline", "Recruiting pipeline", "Stages from sourced to placed, plus a few cards."],
      ["mind", "Mind map", "A central idea with branches and notes."],
    ]);
    expect(TEMPLATES.map((t) => t.build)).toEqual([buildOrgChart, buildProcessFlow, buildRecruitingPipeline, buildMindMap]);
    for (const t of TEMPLATES) expect(t.build().pages[0].name).toBe(t.name);
  });

  it("names a started document after its template", () => {
    expect(TEMPLATES.map(templateFileName)).toEqual([
      "Org chart.tqorvane",
      "Process flow.tqorvane",
      "Recruiting pipeline.tqorvane",
      "Mind map.tqorvane",
    ]);
  });
});
