// The four ready-made documents a new diagram can start from. Each builder
// makes a fresh document with new identifiers, so that choosing the same
// template twice gives two distinct documents.
import type { Connector, ConnectorKind, DiagramDocument, DiagramObject, Shape, ShapeKind, ShapeStyle } from "../model/document";
import { addObject, createConnector, createDocument, createShape, currentPage, replacePage } from "../model/document";

export interface Template {
  id: string;
  name: string;
  description: string;
  build: () => DiagramDocument;
}

export const TEMPLATE_PLAIN_FILL = "#eef3fb";
export const TEMPLATE_WHITE_FILL = "#ffffff";
export const TEMPLATE_NOTE_FILL = "#fff4d6";
export const TEMPLATE_HIGHLIGHT_FILL = "#ffe3c2";

/** The style of template shapes: the default look, but semi-bold. */
export function templateStyle(fill: string, overrides: Partial<ShapeStyle> = {}): ShapeStyle {
  return {
    fill,
    stroke: "#16397a",
    strokeWidth: 1.75,
    fontFamily: "system-ui, 'Segoe UI', sans-serif",
    fontSize: 13,
    fontWeight: 600,
    fontStyle: "normal",
    color: "#12233f",
    align: "center",
    ...overrides,
  };
}

/** A template shape; notes always take the note fill, regular weight and left-aligned text. */
export function templateShape(kind: ShapeKind, x: number, y: number, w: number, h: number, text: string, fill = TEMPLATE_PLAIN_FILL): Shape {
  const shape = createShape(kind, x, y, w, h, text);
  const style = kind === "note" ? templateStyle(TEMPLATE_NOTE_FILL, { fontWeight: 500, align: "left" }) : templateStyle(fill);
  return { ...shape, style };
}

export function templateConnector(from: Shape, to: Shape, label = "", kind: ConnectorKind = "elbow"): Connector {
  return { ...createConnector(from.id, to.id, kind), label };
}

/** A one-page document named after the template, the objects on its one layer in the given order. */
export function buildTemplateDocument(name: string, objects: readonly DiagramObject[]): DiagramDocument {
  const doc = createDocument(name);
  let page = currentPage(doc);
  for (const o of objects) page = addObject(page, o);
  return replacePage(doc, page);
}

export function buildOrgChart(): DiagramDocument {
  const W = TEMPLATE_WHITE_FILL;
  const rr = (text: string, x: number, y: number, w: number, h: number, fill?: string) => templateShape("round-rect", x, y, w, h, text, fill);
  const director = rr("Director", 430, 40, 200, 64, W);
  const operations = rr("Operations", 120, 180, 180, 64);
  const hiring = rr("Hiring", 440, 180, 180, 64);
  const client = rr("Client team", 760, 180, 180, 64);
  const coord1 = rr("Coordinator", 40, 330, 160, 56, W);
  const coord2 = rr("Coordinator", 220, 330, 160, 56, W);
  const recr1 = rr("Recruiter", 400, 330, 160, 56, W);
  const recr2 = rr("Recruiter", 580, 330, 160, 56, W);
  const lead1 = rr("Account lead", 720, 330, 160, 56, W);
  const lead2 = rr("Account lead", 900, 330, 160, 56, W);
  const shapes = [director, operations, hiring, client, coord1, coord2, recr1, recr2, lead1, lead2];
  const links: [Shape, Shape][] = [
    [director, operations],
    [director, hiring],
    [director, client],
    [operations, coord1],
    [operations, coord2],
    [hiring, recr1],
    [hiring, recr2],
    [client, lead1],
    [client, lead2],
  ];
  return buildTemplateDocument("Org chart", [...shapes, ...links.map(([a, b]) => templateConnector(a, b))]);
}

export function buildProcessFlow(): DiagramDocument {
  const W = TEMPLATE_WHITE_FILL;
  const start = templateShape("stadium", 40, 200, 140, 56, "Start", W);
  const receive = templateShape("round-rect", 240, 200, 160, 56, "Receive request");
  const complete = templateShape("diamond", 460, 174, 160, 108, "Complete?");
  const revise = templateShape("round-rect", 460, 360, 160, 56, "Revise");
  const approve = templateShape("round-rect", 700, 200, 160, 56, "Approve");
  const notice = templateShape("document", 920, 194, 160, 68, "Send notice");
  const done = templateShape("stadium", 1140, 200, 140, 56, "Done", W);
  return buildTemplateDocument("Process flow", [
    start,
    receive,
    complete,
    revise,
    approve,
    notice,
    done,
    templateConnector(start, receive),
    templateConnector(receive, complete),
    templateConnector(complete, approve, "Yes"),
    templateConnector(complete, revise, "No"),
    templateConnector(revise, receive),
    templateConnector(approve, notice),
    templateConnector(notice, done),
  ]);
}

const PIPELINE_STAGES = ["Sourced", "Screened", "Interview", "Submitted", "Offer", "Placed"];
const PIPELINE_CARDS: [number, string][] = [
  [40, "Morgan T.\nOps manager"],
  [230, "Kim D.\nSafety lead"],
  [420, "Drew N.\nSuperintendent"],
  [610, "Casey M.\nProject engineer"],
];

export function buildRecruitingPipeline(): DiagramDocument {
  const stages = PIPELINE_STAGES.map((text, i) =>
    templateShape("round-rect", 40 + 190 * i, 60, 170, 56, text, i === PIPELINE_STAGES.length - 1 ? TEMPLATE_HIGHLIGHT_FILL : TEMPLATE_WHITE_FILL),
  );
  // Asked for 90 high; a note's minimum size makes them 120.
  const cards = PIPELINE_CARDS.map(([x, text]) => templateShape("note", x, 180, 170, 90, text));
  const links = stages.slice(1).map((to, i) => templateConnector(stages[i], to, "", "straight"));
  return buildTemplateDocument("Recruiting pipeline", [...stages, ...cards, ...links]);
}

export function buildMindMap(): DiagramDocument {
  const idea = templateShape("cloud", 520, 260, 200, 100, "Idea", TEMPLATE_WHITE_FILL);
  const branch = (text: string, x: number, y: number) => templateShape("round-rect", x, y, 160, 56, text);
  const leaf = (text: string, x: number, y: number) => templateShape("rect", x, y, 130, 44, text);
  const people = branch("People", 160, 80);
  const process = branch("Process", 920, 80);
  const tools = branch("Tools", 160, 480);
  const risks = branch("Risks", 920, 480);
  const roles = leaf("Roles", 40, 20);
  const skills = leaf("Skills", 40, 140);
  const steps = leaf("Steps", 1070, 20);
  const timing = leaf("Timing", 1070, 140);
  const software = leaf("Software", 40, 430);
  const files = leaf("Files", 40, 550);
  const blockers = leaf("Blockers", 1070, 430);
  const fallbacks = leaf("Fallbacks", 1070, 550);
  const links: [Shape, Shape][] = [
    [idea, people],
    [idea, process],
    [idea, tools],
    [idea, risks],
    [people, roles],
    [people, skills],
    [process, steps],
    [process, timing],
    [tools, software],
    [tools, files],
    [risks, blockers],
    [risks, fallbacks],
  ];
  return buildTemplateDocument("Mind map", [
    idea,
    people,
    process,
    tools,
    risks,
    roles,
    skills,
    steps,
    timing,
    software,
    files,
    blockers,
    fallbacks,
    ...links.map(([a, b]) => templateConnector(a, b, "", "curve")),
  ]);
}

export const TEMPLATES: readonly Template[] = [
  { id: "org", name: "Org chart", description: "A simple office structure you can rename.", build: buildOrgChart },
  { id: "flow", name: "Process flow", description: "A start-to-finish flowchart with a decision.", build: buildProcessFlow },
  { id: "pipeline", name: "Recruiting pipeline", description: "Stages from sourced to placed, plus a few cards.", build: buildRecruitingPipeline },
  { id: "mind", name: "Mind map", description: "A central idea with branches and notes.", build: buildMindMap },
];

/** The file name a document started from the template gets. */
export function templateFileName(template: Pick<Template, "name">): string {
  return template.name + ".tqorvane";
}
