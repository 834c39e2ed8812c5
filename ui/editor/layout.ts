// Automatic layout: moves a set of shapes so that the connectors between them
// read as a flow (layered, top to bottom or left to right) or as a mind map
// (a tidy tree growing to the right of its root). Every function here is pure:
// shapes in, moved copies out; connectors are never changed.

import dagre from "@dagrejs/dagre";
import { hierarchy, tree } from "d3-hierarchy";
import type { Connector, Point, Shape } from "../model/document";
import { CommandRefusal } from "./commandRefusal";
import { layoutGraph } from "./layoutGraph";
import type { LayoutGraph } from "./layoutGraph";
import { layeredSize, placeLayered, rankLayers } from "./scalableLayered";
import type { Ranking } from "./scalableLayered";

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

export const LAYOUT_OUT_OF_RANGE = "Could not lay out the shapes: they are too large or too far apart.";

/**
 * Lays out the shapes by the mode; "mind" and "lr" by name, anything else top
 * to bottom. Refuses when the places would not be finite numbers.
 */
export function autoLayout(shapes: readonly Shape[], connectors: readonly Connector[], mode: LayoutMode | string): Shape[] {
  if (shapes.length === 0) return shapes.slice();
  const out = mode === "mind" ? layoutMindMap(shapes, connectors) : layoutLayered(shapes, connectors, mode === "lr" ? "LR" : "TB");
  // Sizes and places near the largest numbers can add up past them.
  if (!out.every((s) => Number.isFinite(s.x) && Number.isFinite(s.y))) throw new CommandRefusal(LAYOUT_OUT_OF_RANGE);
  return out;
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

/**
 * The largest layered graph (nodes plus the rank steps that its edges span)
 * that goes to the layout library; larger ones are laid out by the scalable
 * layered layout. The library's time grows much faster than the graph: at
 * this size it takes a fraction of a second (bench/layout.bench.ts).
 */
export const LIBRARY_LAYERED_LIMIT = 600;

/**
 * Layered (Sugiyama) layout of the shapes along the connectors, anchored at the
 * shapes' old top-left: by the layout library up to the limit, above it by the
 * scalable layered layout.
 */
export function layoutLayered(
  shapes: readonly Shape[],
  connectors: readonly Connector[],
  direction: LayeredDirection,
  libraryLimit = LIBRARY_LAYERED_LIMIT,
): Shape[] {
  if (shapes.length === 0) return shapes.slice();
  const origin = originOf(shapes);
  const graph = layoutGraph(shapes, connectors);
  const ranking = rankLayers(graph.shapeOfNode.length, graph.from, graph.to);
  const centres =
    (layeredSize(ranking) <= libraryLimit ? libraryLayered(shapes, graph, direction) : null) ?? scalableCentres(shapes, graph, ranking, direction);
  const placed = shapes.map((s, i) => {
    const node = graph.nodeOfShape[i];
    if (centres.placed && !centres.placed[node]) return { ...s };
    return { ...s, x: centres.x[node] - s.w / 2, y: centres.y[node] - s.h / 2 };
  });
  return reanchorToOrigin(placed, origin);
}

interface Centres {
  x: Float64Array;
  y: Float64Array;
  /** Which nodes were given a centre; all of them when absent. */
  placed?: Uint8Array;
}

/**
 * The layout library's layered layout. Its graph keys nodes by plain objects'
 * property names, so nodes are named by their numbers, never by the shapes'
 * ids: an id such as "__proto__" or "constructor" would otherwise reach the
 * prototypes of the library's records and of every object of the page.
 * Nothing when the library fails: it routes the edges as well, and throws when
 * sizes near the largest numbers leave no room to end a route on a box.
 */
function libraryLayered(shapes: readonly Shape[], graph: LayoutGraph, direction: LayeredDirection): Centres | null {
  const n = graph.shapeOfNode.length;
  const name = (node: number) => "n" + node;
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
  for (let node = 0; node < n; node++) {
    const s = shapes[graph.shapeOfNode[node]];
    g.setNode(name(node), { width: s.w, height: s.h });
  }
  for (let e = 0; e < graph.from.length; e++) g.setEdge(name(graph.from[e]), name(graph.to[e]), { weight: 1, minlen: 1 });

  try {
    dagre.layout(g);
  } catch {
    return null;
  }

  const x = new Float64Array(n);
  const y = new Float64Array(n);
  const placed = new Uint8Array(n);
  for (let node = 0; node < n; node++) {
    const label = g.node(name(node)) as { x?: unknown; y?: unknown } | undefined;
    if (label && typeof label.x === "number" && typeof label.y === "number") {
      x[node] = label.x;
      y[node] = label.y;
      placed[node] = 1;
    }
  }
  return { x, y, placed };
}

function scalableCentres(shapes: readonly Shape[], graph: LayoutGraph, ranking: Ranking, direction: LayeredDirection): Centres {
  const n = graph.shapeOfNode.length;
  const across = new Float64Array(n);
  const along = new Float64Array(n);
  for (let node = 0; node < n; node++) {
    const s = shapes[graph.shapeOfNode[node]];
    along[node] = direction === "LR" ? s.h : s.w;
    across[node] = direction === "LR" ? s.w : s.h;
  }
  const { breadth, depth } = placeLayered(ranking, along, across, LAYERED_SETTINGS);
  return direction === "LR" ? { x: depth, y: breadth } : { x: breadth, y: depth };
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
