// A layered (Sugiyama) layout whose time grows with the size of the graph
// times its logarithm, for graphs far larger than the general layered layout
// library lays out in a moment (its time grows much faster with the nodes and
// with the ranks that connectors span, and its depth-first walks recurse once
// per rank of a chain). The same four steps, each in a simple form:
//   1. cycles: a depth-first walk reverses every connector that leads back to
//      a node on the walk's current path (a self-loop is left out);
//   2. ranks: longest path from the sources; a source then moves down to just
//      above its highest successor, so that it sits beside what it feeds;
//   3. order within ranks: depth-first visiting order, then sweeps that sort
//      each rank by the mean place of its neighbours on the ranks already
//      sorted (neighbours across several ranks count too: no dummy nodes);
//   4. coordinates: each rank is placed as close as it can be to the mean
//      centre of its neighbours, in the order found, with the node gap between
//      neighbours (a least-squares fit, solved by pooling adjacent violators).
// Nothing recurses, and nothing is keyed by text: nodes are numbers.

export interface LayeredGap {
  /** Least gap between neighbouring nodes of one rank. */
  nodesep: number;
  /** Gap between neighbouring ranks. */
  ranksep: number;
}

/** The graph's acyclic form with its ranks. */
export interface Ranking {
  ranks: Int32Array;
  /** The edges after cycles were broken, self-loops left out, one per ordered pair. */
  from: Int32Array;
  to: Int32Array;
}

/** Neighbour lists in one block: the neighbours of v are list[start[v]] to list[start[v + 1] - 1], in edge order. */
interface Adjacency {
  start: Int32Array;
  list: Int32Array;
}

function adjacency(n: number, from: Int32Array, to: Int32Array): Adjacency {
  const start = new Int32Array(n + 1);
  for (let e = 0; e < from.length; e++) start[from[e] + 1]++;
  for (let v = 0; v < n; v++) start[v + 1] += start[v];
  const fill = start.slice(0, n);
  const list = new Int32Array(from.length);
  for (let e = 0; e < from.length; e++) list[fill[from[e]]++] = to[e];
  return { start, list };
}

/** Breaks the cycles, then ranks the nodes along the edges: every edge goes from a lower rank to a higher one. */
export function rankLayers(n: number, from: Int32Array, to: Int32Array): Ranking {
  // 1. Depth-first walk in node order; an edge to a node on the current path is reversed.
  const outEdges = adjacency(n, from, Int32Array.from(to.keys()));
  const state = new Uint8Array(n); // 0 not reached, 1 on the path, 2 done
  const reversed = new Uint8Array(from.length);
  const stack = new Int32Array(n);
  const next = new Int32Array(n);
  for (let s = 0; s < n; s++) {
    if (state[s] !== 0) continue;
    let depth = 0;
    stack[0] = s;
    next[0] = outEdges.start[s];
    state[s] = 1;
    while (depth >= 0) {
      const v = stack[depth];
      if (next[depth] < outEdges.start[v + 1]) {
        const e = outEdges.list[next[depth]++];
        const w = to[e];
        if (state[w] === 1) reversed[e] = 1;
        else if (state[w] === 0) {
          state[w] = 1;
          stack[++depth] = w;
          next[depth] = outEdges.start[w];
        }
      } else {
        state[v] = 2;
        depth--;
      }
    }
  }
  const seen = new Set<number>();
  const dagFrom: number[] = [];
  const dagTo: number[] = [];
  for (let e = 0; e < from.length; e++) {
    if (from[e] === to[e]) continue;
    const v = reversed[e] ? to[e] : from[e];
    const w = reversed[e] ? from[e] : to[e];
    if (seen.has(v * n + w)) continue;
    seen.add(v * n + w);
    dagFrom.push(v);
    dagTo.push(w);
  }
  const dag = { from: Int32Array.from(dagFrom), to: Int32Array.from(dagTo) };

  // 2. Longest path from the sources, in topological order.
  const succ = adjacency(n, dag.from, dag.to);
  const inDegree = new Int32Array(n);
  for (const w of dag.to) inDegree[w]++;
  const waiting = inDegree.slice();
  const topo = new Int32Array(n);
  let head = 0;
  let tail = 0;
  for (let v = 0; v < n; v++) if (waiting[v] === 0) topo[tail++] = v;
  const ranks = new Int32Array(n);
  while (head < tail) {
    const v = topo[head++];
    for (let i = succ.start[v]; i < succ.start[v + 1]; i++) {
      const w = succ.list[i];
      if (ranks[w] < ranks[v] + 1) ranks[w] = ranks[v] + 1;
      if (--waiting[w] === 0) topo[tail++] = w;
    }
  }
  // A source moves down to just above its highest successor (whose rank is final: it is no source).
  for (let i = n - 1; i >= 0; i--) {
    const v = topo[i];
    if (inDegree[v] !== 0 || succ.start[v] === succ.start[v + 1]) continue;
    let least = Infinity;
    for (let j = succ.start[v]; j < succ.start[v + 1]; j++) least = Math.min(least, ranks[succ.list[j]]);
    ranks[v] = least - 1;
  }
  return { ranks, ...dag };
}

/** The number of rank steps that the edges span in all, plus one per node: the size of the layered graph with its long edges cut into one-rank pieces. */
export function layeredSize(ranking: Ranking): number {
  let size = ranking.ranks.length;
  for (let e = 0; e < ranking.from.length; e++) size += ranking.ranks[ranking.to[e]] - ranking.ranks[ranking.from[e]];
  return size;
}

const ORDER_SWEEPS = 4;
const PLACE_SWEEPS = 2;

/**
 * The centre of each node along the ranks (breadth) and across them (depth),
 * given each node's size along both; the first rank's top edge is at depth 0.
 */
export function placeLayered(
  ranking: Ranking,
  breadthSize: Float64Array,
  depthSize: Float64Array,
  gap: LayeredGap,
): { breadth: Float64Array; depth: Float64Array } {
  const { ranks, from, to } = ranking;
  const n = ranks.length;
  const succ = adjacency(n, from, to);
  const pred = adjacency(n, to, from);

  // Nodes by rank.
  let rankCount = 0;
  for (let v = 0; v < n; v++) rankCount = Math.max(rankCount, ranks[v] + 1);
  const rankStart = new Int32Array(rankCount + 1);
  for (let v = 0; v < n; v++) rankStart[ranks[v] + 1]++;
  for (let r = 0; r < rankCount; r++) rankStart[r + 1] += rankStart[r];

  // 3. Order: depth-first visiting order from the nodes in rank order, then sweeps.
  const byRank = new Int32Array(n);
  {
    const fill = rankStart.slice(0, rankCount);
    const visited = new Uint8Array(n);
    const stack: number[] = [];
    const starts = Array.from(ranks.keys()).sort((a, b) => ranks[a] - ranks[b] || a - b);
    for (const s of starts) {
      if (visited[s]) continue;
      stack.push(s);
      while (stack.length > 0) {
        const v = stack.pop()!;
        if (visited[v]) continue;
        visited[v] = 1;
        byRank[fill[ranks[v]]++] = v;
        for (let i = succ.start[v + 1] - 1; i >= succ.start[v]; i--) if (!visited[succ.list[i]]) stack.push(succ.list[i]);
      }
    }
  }
  const place = new Float64Array(n); // place within the rank, from 0 to 1
  const setPlaces = (r: number) => {
    const a = rankStart[r];
    const count = rankStart[r + 1] - a;
    for (let i = 0; i < count; i++) place[byRank[a + i]] = (i + 0.5) / count;
  };
  for (let r = 0; r < rankCount; r++) setPlaces(r);
  const key = new Float64Array(n);
  const sortRank = (r: number, adj: Adjacency) => {
    const a = rankStart[r];
    const b = rankStart[r + 1];
    for (let i = a; i < b; i++) {
      const v = byRank[i];
      const k = adj.start[v + 1] - adj.start[v];
      if (k === 0) {
        key[v] = place[v];
        continue;
      }
      let sum = 0;
      for (let j = adj.start[v]; j < adj.start[v + 1]; j++) sum += place[adj.list[j]];
      key[v] = sum / k;
    }
    const sorted = Array.from(byRank.subarray(a, b)).sort((p, q) => key[p] - key[q] || place[p] - place[q]);
    byRank.set(sorted, a);
    setPlaces(r);
  };
  for (let sweep = 0; sweep < ORDER_SWEEPS; sweep++) {
    for (let r = 1; r < rankCount; r++) sortRank(r, pred);
    for (let r = rankCount - 2; r >= 0; r--) sortRank(r, succ);
  }

  // 4. Coordinates. Across the ranks: each rank as thick as its thickest node, nodes centred in it.
  const depth = new Float64Array(n);
  let top = 0;
  for (let r = 0; r < rankCount; r++) {
    let thick = 0;
    for (let i = rankStart[r]; i < rankStart[r + 1]; i++) thick = Math.max(thick, depthSize[byRank[i]]);
    for (let i = rankStart[r]; i < rankStart[r + 1]; i++) depth[byRank[i]] = top + thick / 2;
    top += thick + gap.ranksep;
  }
  // Along the ranks: packed first, then pulled towards the neighbours above and below in turn.
  const breadth = new Float64Array(n);
  for (let r = 0; r < rankCount; r++) {
    let x = 0;
    for (let i = rankStart[r]; i < rankStart[r + 1]; i++) {
      const v = byRank[i];
      breadth[v] = x + breadthSize[v] / 2;
      x += breadthSize[v] + gap.nodesep;
    }
  }
  const wanted = new Float64Array(n);
  const placeRank = (r: number, adj: Adjacency) => {
    for (let i = rankStart[r]; i < rankStart[r + 1]; i++) {
      const v = byRank[i];
      const k = adj.start[v + 1] - adj.start[v];
      let sum = 0;
      for (let j = adj.start[v]; j < adj.start[v + 1]; j++) sum += breadth[adj.list[j]];
      wanted[v] = k === 0 ? breadth[v] : sum / k;
    }
    fitInOrder(byRank.subarray(rankStart[r], rankStart[r + 1]), wanted, breadthSize, gap.nodesep, breadth);
  };
  for (let sweep = 0; sweep < PLACE_SWEEPS; sweep++) {
    for (let r = 1; r < rankCount; r++) placeRank(r, pred);
    for (let r = rankCount - 2; r >= 0; r--) placeRank(r, succ);
  }
  return { breadth, depth };
}

/**
 * Places the nodes of one rank, in their order, with at least `gap` between
 * neighbours, so that the sum of squared distances to their wanted centres is
 * least: with each centre measured from its packed offset, the offsets must not
 * decrease, which pooling adjacent violators solves in one pass.
 */
function fitInOrder(nodes: Int32Array, wanted: Float64Array, size: Float64Array, gap: number, out: Float64Array): void {
  const k = nodes.length;
  if (k === 0) return;
  const offset = new Float64Array(k);
  for (let i = 1; i < k; i++) offset[i] = offset[i - 1] + (size[nodes[i - 1]] + size[nodes[i]]) / 2 + gap;
  // Blocks of pooled values: their sum, count and first member.
  const sum = new Float64Array(k);
  const count = new Int32Array(k);
  const first = new Int32Array(k);
  let blocks = 0;
  for (let i = 0; i < k; i++) {
    sum[blocks] = wanted[nodes[i]] - offset[i];
    count[blocks] = 1;
    first[blocks] = i;
    blocks++;
    while (blocks > 1 && sum[blocks - 2] / count[blocks - 2] > sum[blocks - 1] / count[blocks - 1]) {
      sum[blocks - 2] += sum[blocks - 1];
      count[blocks - 2] += count[blocks - 1];
      blocks--;
    }
  }
  for (let b = 0; b < blocks; b++) {
    const mean = sum[b] / count[b];
    for (let i = first[b]; i < first[b] + count[b]; i++) out[nodes[i]] = mean + offset[i];
  }
}
