// Geometry benchmark: on a generated page of 5,000 shapes and 5,000
// connectors (straight, elbow and curve, automatic and fixed ports), one pass
// routes every connector and computes the content bounds, as a redraw of the
// canvas does. Prints the time per 1,000 connectors, and the same pass with
// the path texts and arrowheads written, each against a reference measured in
// the same run: a pass that builds the same shape index and only looks up
// both shapes of every connector.
//
//   npx vitest run --config bench/vitest.bench.config.ts bench/geometry.bench.ts
//
// ROUNDS (environment, default 30) sets the number of timed rounds per figure.
import { it } from "vitest";
import {
  addObjects,
  createConnector,
  createPage,
  createShape,
  SHAPE_KINDS,
  type Connector,
  type ConnectorKind,
  type DiagramObject,
  type Page,
  type Port,
} from "../ui/model/document";
import { arrowHeadPath, contentBounds, routeAmong, routePath, shapeIndex } from "../ui/model/geometry";
import { seededRandom } from "./fixtures";

const SHAPES = 5000;
const CONNECTORS = 5000;
const ROUNDS = Number(process.env.ROUNDS ?? 30);

function generatePage(): Page {
  const rnd = seededRandom(20240611);
  const objects: DiagramObject[] = [];
  const ids: string[] = [];
  const columns = 100;
  for (let i = 0; i < SHAPES; i++) {
    const kind = SHAPE_KINDS[i % SHAPE_KINDS.length];
    const x = (i % columns) * 200 + rnd() * 40;
    const y = Math.floor(i / columns) * 140 + rnd() * 30;
    const s = createShape(kind, x, y, 100 + rnd() * 80, 50 + rnd() * 40);
    ids.push(s.id);
    objects.push(s);
  }
  const kinds: ConnectorKind[] = ["straight", "elbow", "curve"];
  const ports: Port[] = ["auto", "auto", "auto", "n", "e", "s", "w"];
  for (let i = 0; i < CONNECTORS; i++) {
    const from = Math.floor(rnd() * SHAPES);
    // Mostly near neighbours, as in real diagrams, some far across the page.
    const to = rnd() < 0.8 ? Math.min(SHAPES - 1, from + 1 + Math.floor(rnd() * columns * 2)) : Math.floor(rnd() * SHAPES);
    const c = createConnector(
      ids[from],
      ids[to],
      kinds[i % kinds.length],
      ports[Math.floor(rnd() * ports.length)],
      ports[Math.floor(rnd() * ports.length)],
    );
    objects.push(c);
  }
  return addObjects(createPage(), objects);
}

function connectorsOf(page: Page): Connector[] {
  const out: Connector[] = [];
  for (const layer of page.layers) for (const o of layer.objects) if (o.type === "connector") out.push(o);
  return out;
}

let sink = 0;

/** Reference: find both shapes of every connector and read their corners. */
function lookupPass(page: Page, connectors: Connector[]): void {
  const shapes = shapeIndex(page, true);
  for (const c of connectors) {
    const a = shapes.get(c.from.shapeId);
    const b = shapes.get(c.to.shapeId);
    if (a && b) sink += a.x + b.y;
  }
}

/** Route every connector and compute the content bounds. */
function routePass(page: Page, connectors: Connector[]): void {
  const shapes = shapeIndex(page, true);
  for (const c of connectors) {
    const r = routeAmong(c, shapes);
    if (r) sink += r.labelAt.x + r.points.length;
  }
  sink += contentBounds(page).w;
}

/** The same, writing each route's path text and end arrowhead as the canvas draws them. */
function drawPass(page: Page, connectors: Connector[]): void {
  const shapes = shapeIndex(page, true);
  for (const c of connectors) {
    const r = routeAmong(c, shapes);
    if (!r) continue;
    sink += routePath(r).length + arrowHeadPath(r.points[r.points.length - 1], r.endAngle).length;
  }
  sink += contentBounds(page).w;
}

function median(values: number[]): number {
  const s = [...values].sort((a, b) => a - b);
  const m = s.length >> 1;
  return s.length % 2 ? s[m] : (s[m - 1] + s[m]) / 2;
}

function measure(pass: () => void): number {
  for (let i = 0; i < 5; i++) pass(); // warm-up
  const times: number[] = [];
  for (let i = 0; i < ROUNDS; i++) {
    const t0 = performance.now();
    pass();
    times.push(performance.now() - t0);
  }
  return median(times);
}

it("geometry: route 5,000 connectors and compute content bounds", () => {
  const page = generatePage();
  const connectors = connectorsOf(page);
  const perK = (ms: number) => (ms * 1000) / connectors.length;

  const ref = measure(() => lookupPass(page, connectors));
  const route = measure(() => routePass(page, connectors));
  const draw = measure(() => drawPass(page, connectors));

  const line = (name: string, ms: number) =>
    `  ${name.padEnd(34)} ${ms.toFixed(3).padStart(8)} ms/pass  ${perK(ms).toFixed(4).padStart(8)} ms per 1,000 connectors  ${(ms / ref).toFixed(1).padStart(6)} x reference`;
  console.log(
    [
      `geometry: ${SHAPES} shapes, ${connectors.length} connectors, median of ${ROUNDS} rounds`,
      line("reference (look up both shapes)", ref),
      line("route + content bounds", route),
      line("route + bounds + path texts", draw),
      `  (checksum ${sink.toFixed(0)})`,
    ].join("\n"),
  );
});
