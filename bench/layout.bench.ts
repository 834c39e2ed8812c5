// Automatic layout benchmark: the pure layout functions, outside any page.
// - The choice between the layout library and the scalable layered layout:
//   for graphs of several shapes (chain, tree, random, dense, no connectors)
//   sized around the limit, the layered size that decides it and the time of
//   each engine on the same graph (the library's time grows much faster).
// - The bounds: pages of 25,000 objects (12,500 shapes in a ring of 12,500
//   connectors, as a random graph and as a tree; 25,000 shapes without
//   connectors; 5,000 shapes with 20,000 connectors), laid out in each mode,
//   against the reference of building the same number of shape copies
//   (the least any layout does: every shape comes back as a moved copy).
//
//   npx vitest run --config bench/vitest.bench.config.ts bench/layout.bench.ts
//
// ROUNDS (environment, default 3) sets the timed rounds per figure (median).
import { expect, it } from "vitest";
import { createConnector, createShape, type Connector, type Shape } from "../ui/model/document";
import { autoLayout, LIBRARY_LAYERED_LIMIT, layoutLayered } from "../ui/editor/layout";
import { layoutGraph } from "../ui/editor/layoutGraph";
import { layeredSize, rankLayers } from "../ui/editor/scalableLayered";
import { seededRandom } from "./fixtures";

const ROUNDS = Number(process.env.ROUNDS ?? 3);

type Kind = "chain" | "ring" | "tree" | "random" | "dense" | "none";

function graph(kind: Kind, shapesCount: number, connectorsCount = shapesCount): { shapes: Shape[]; connectors: Connector[] } {
  const random = seededRandom(7);
  const shapes = Array.from({ length: shapesCount }, (_, i) => createShape("rect", (i % 100) * 200, Math.floor(i / 100) * 120));
  const connectors: Connector[] = [];
  const link = (a: number, b: number) => connectors.push(createConnector(shapes[a].id, shapes[b].id));
  const pick = () => Math.floor(random() * shapesCount);
  if (kind === "chain") for (let i = 1; i < shapesCount; i++) link(i - 1, i);
  if (kind === "ring") for (let i = 0; i < shapesCount; i++) link(i, (i + 1) % shapesCount);
  if (kind === "tree") for (let i = 1; i < shapesCount; i++) link(Math.floor(random() * i), i);
  if (kind === "random" || kind === "dense") for (let i = 0; i < connectorsCount; i++) link(pick(), pick());
  return { shapes, connectors };
}

function median(run: () => unknown): number {
  const times: number[] = [];
  for (let i = 0; i < ROUNDS; i++) {
    const t = performance.now();
    run();
    times.push(performance.now() - t);
  }
  return times.sort((a, b) => a - b)[Math.floor(times.length / 2)];
}

const ms = (t: number) => `${t.toFixed(t < 10 ? 1 : 0)} ms`;

it("the library and the scalable layered layout around the limit", () => {
  console.log(`library limit: layered size ${LIBRARY_LAYERED_LIMIT}`);
  const cases: Array<[Kind, number, number?]> = [
    ["chain", 300],
    ["none", 300],
    ["tree", 300],
    ["random", 150],
    ["random", 300],
    ["dense", 40, 200],
    ["dense", 60, 400],
  ];
  for (const [kind, n, m] of cases) {
    const { shapes, connectors } = graph(kind, n, m);
    const g = layoutGraph(shapes, connectors);
    const size = layeredSize(rankLayers(g.shapeOfNode.length, g.from, g.to));
    const library = median(() => layoutLayered(shapes, connectors, "TB", Infinity));
    const scalable = median(() => layoutLayered(shapes, connectors, "TB", 0));
    console.log(`${kind} ${n} shapes, ${connectors.length} connectors: layered size ${size}; library ${ms(library)}, scalable ${ms(scalable)}`);
  }
});

it("pages at the bounds, in each mode", () => {
  const cases: Array<[Kind, number, number?]> = [
    ["ring", 12_500],
    ["random", 12_500],
    ["tree", 12_500],
    ["none", 25_000],
    ["dense", 5_000, 20_000],
  ];
  for (const [kind, n, m] of cases) {
    const { shapes, connectors } = graph(kind, n, m);
    const reference = median(() => shapes.map((s) => ({ ...s, x: s.x + 1 })));
    const figures = (["tb", "lr", "mind"] as const).map((mode) => {
      let out: Shape[] = [];
      const t = median(() => (out = autoLayout(shapes, connectors, mode)));
      expect(out.length).toBe(shapes.length);
      return `${mode} ${ms(t)} (${(t / reference).toFixed(0)}×)`;
    });
    console.log(`${kind}: ${n} shapes, ${connectors.length} connectors; copies ${ms(reference)}; ${figures.join(", ")}`);
  }
});
