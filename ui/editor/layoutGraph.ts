// The graph that the automatic layout works on: one node per shape id, keyed
// by its place in the list of shapes, and the connectors between them as
// pairs of node numbers. Ids are the document's own texts, so no lookup here
// or in a layout library is ever keyed by them: an id such as "__proto__" or
// "toString" is a name like any other.
import type { Connector, Shape } from "../model/document";

export interface LayoutGraph {
  /** The node of each shape, by the shape's place in the list; shapes that share an id share a node. */
  nodeOfShape: Int32Array;
  /** The first shape of each node, which gives it its size. */
  shapeOfNode: Int32Array;
  /** The edges, start and end node: one per ordered pair of nodes, in connector order, self-loops included. */
  from: Int32Array;
  to: Int32Array;
}

export function layoutGraph(shapes: readonly Shape[], connectors: readonly Connector[]): LayoutGraph {
  const nodeOfId = new Map<string, number>();
  const nodeOfShape = new Int32Array(shapes.length);
  const shapeOfNode: number[] = [];
  shapes.forEach((s, i) => {
    let node = nodeOfId.get(s.id);
    if (node === undefined) {
      node = shapeOfNode.length;
      nodeOfId.set(s.id, node);
      shapeOfNode.push(i);
    }
    nodeOfShape[i] = node;
  });
  const n = shapeOfNode.length;
  const seen = new Set<number>();
  const from: number[] = [];
  const to: number[] = [];
  for (const c of connectors) {
    const v = nodeOfId.get(c.from.shapeId);
    const w = nodeOfId.get(c.to.shapeId);
    if (v === undefined || w === undefined) continue;
    const pair = v * n + w;
    if (seen.has(pair)) continue;
    seen.add(pair);
    from.push(v);
    to.push(w);
  }
  return { nodeOfShape, shapeOfNode: Int32Array.from(shapeOfNode), from: Int32Array.from(from), to: Int32Array.from(to) };
}
