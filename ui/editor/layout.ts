// Automatic layout: moves a set of shapes so that the connectors between them
// read as a flow (layered, top to bottom or left to right) or as a mind map
// (a tidy tree growing to the right of its root). Every function here is pure:
// shapes in, moved copies out; connectors are never changed.

import dagre from "@dagrejs/dagre";
import { hierarchy, tree } from "d3-hierarchy";
import type { Connector, Point, Shape } from "../model/document";

export type LayoutMode = "tb" | "lr" | "mind";
export type LayeredDirection = "TB" | "LR";

export type LayoutOrigin = Point;

/** Layered layout settings, in page units. */
export const LAYERED_SETTINGS = {
  nodesep: 48,
  ranksep: 72,
  edgesep: 24,
  marginx: 48,
  marginy: 48,
} as const;

/** Mind-map spacing, in page units: centres of siblings, of cousins, and per level. */
export const MIND_SIBLING_GAP = 88;
export const MIND_COUSIN_GAP = 176;
export const MIND_LEVEL_GAP = 200;

/** Lays out the shapes by the mode; "mind" and "lr" by name, anything else top to bottom. */
export function autoLayout(shapes: readonly Shape[], connectors: readonly Connector[], mode: LayoutMode | string): Shape[] {
  if (shapes.length === 0) return shapes.slice();
  if (mode === "mind") return layoutMindMap(shapes, connectors);
  if (mode === "lr") return layoutLayered(shapes, connectors, "LR");
  return layoutLayered(shapes, connectors, "TB");
}

function originOf(shapes: readonly Shape[]): LayoutOrigin {
  let x = Infinity;
  let y = Infinity;
  for (const s of shapes) {
    if (s.x < x) x = s.x;
    if (s.y < y) y = s.y;
  }
  return { x, y };
}

/** The connectors whose two ends both name shapes of the set, in list order. */
function innerConnectors(ids: ReadonlySet<string>, connectors: readonly Connector[]): Connector[] {
  return connectors.filter((c) => ids.has(c.from.shapeId) && ids.has(c.to.shapeId));
}

/** Layered (Sugiyama) layout of the shapes along the connectors, anchored at the shapes' old top-left. */
export function layoutLayered(shapes: readonly Shape[], connectors: readonly Connector[], direction: LayeredDirection): Shape[] {
  if (shapes.length === 0) return shapes.slice();
  const origin = originOf(shapes);

  // A simple directed graph: at most one edge per ordered pair, no nesting.
  const g = new dagre.graphlib.Graph({ directed: true, multigraph: false, compound: false });
  g.setGraph({
    rankdir: direction === "LR" ? "LR" : "TB",
    nodesep: LAYERED_SETTINGS.nodesep,
    ranksep: LAYERED_SETTINGS.ranksep,
    edgesep: LAYERED_SETTINGS.edgesep,
    marginx: LAYERED_SETTINGS.marginx,
    marginy: LAYERED_SETTINGS.marginy,
  });
  g.setDefaultEdgeLabel(() => ({}));

  for (const s of shapes) g.setNode(s.id, { width: s.w, height: s.h });

  const ids = new Set(shapes.map((s) => s.id));
  for (const c of innerConnectors(ids, connectors)) {
    const v = c.from.shapeId;
    const w = c.to.shapeId;
    if (g.hasEdge(v, w)) continue; // a second connector between the same pair adds nothing
    g.setEdge(v, w, { weight: 1, minlen: 1 });
  }

  dagre.layout(g);

  const placed = shapes.map((s) => {
    const n = g.node(s.id) as { x?: number; y?: number } | undefined;
    if (!n || typeof n.x !== "number" || typeof n.y !== "number" || !Number.isFinite(n.x) || !Number.isFinite(n.y)) {
      return { ...s };
    }
    return { ...s, x: n.x - s.w / 2, y: n.y - s.h / 2 };
  });
  return reanchorToOrigin(placed, origin);
}

interface TreeItem {
  index: number;
  children: TreeItem[];
}

/** Mind-map layout: a tidy tree that grows to the right of its root, siblings stacked top to bottom. */
export function layoutMindMap(shapes: readonly Shape[], connectors: readonly Connector[]): Shape[] {
  if (shapes.length === 0) return shapes.slice();
  const origin = originOf(shapes);

  // The first shape carrying an id stands for that id.
  const indexOf = new Map<string, number>();
  shapes.forEach((s, i) => {
    if (!indexOf.has(s.id)) indexOf.set(s.id, i);
  });

  const inDegree = new Array<number>(shapes.length).fill(0);
  const children: number[][] = shapes.map(() => []);
  for (const c of connectors) {
    const from = indexOf.get(c.from.shapeId);
    const to = indexOf.get(c.to.shapeId);
    if (from === undefined || to === undefined) continue;
    children[from].push(to);
    inDegree[to] += 1;
  }

  let rootIndex = inDegree.findIndex((d, i) => d === 0 && indexOf.get(shapes[i].id) === i);
  if (rootIndex < 0) rootIndex = 0;

  // Depth-first walk; an entry already in the tree is skipped, so cycles end there.
  // An explicit stack keeps long chains from exhausting the call stack.
  const inTree = new Set<number>([rootIndex]);
  const root: TreeItem = { index: rootIndex, children: [] };
  const stack: { item: TreeItem; next: number }[] = [{ item: root, next: 0 }];
  while (stack.length > 0) {
    const top = stack[stack.length - 1];
    const list = children[top.item.index];
    if (top.next >= list.length) {
      stack.pop();
      continue;
    }
    const child = list[top.next++];
    if (inTree.has(child)) continue;
    inTree.add(child);
    const item: TreeItem = { index: child, children: [] };
    top.item.children.push(item);
    stack.push({ item, next: 0 });
  }

  const layoutRoot = tree<TreeItem>()
    .nodeSize([MIND_SIBLING_GAP, MIND_LEVEL_GAP])
    .separation((a, b) => (a.parent === b.parent ? 1 : MIND_COUSIN_GAP / MIND_SIBLING_GAP))(
    hierarchy(root, (d) => d.children),
  );

  // Swap the axes: depth runs to the right, breadth downward.
  const centres = new Map<number, { cx: number; cy: number }>();
  layoutRoot.each((node) => {
    centres.set(node.data.index, { cx: node.y, cy: node.x });
  });

  const placed = shapes.map((s, i) => {
    const c = indexOf.get(s.id) === i ? centres.get(i) : undefined;
    if (!c) return { ...s };
    return { ...s, x: c.cx - s.w / 2, y: c.cy - s.h / 2 };
  });
  return reanchorToOrigin(placed, origin);
}

/** Moves all shapes by one offset so that their least x and least y equal the origin's. */
export function reanchorToOrigin(shapes: readonly Shape[], origin: LayoutOrigin): Shape[] {
  if (shapes.length === 0) return shapes.slice();
  const from = originOf(shapes);
  const dx = origin.x - from.x;
  const dy = origin.y - from.y;
  return shapes.map((s) => ({ ...s, x: s.x + dx, y: s.y + dy }));
}
