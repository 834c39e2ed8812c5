// Generators of large documents for benchmarks. Seeded, so a figure can be
// compared between runs; identifiers still come from the model's counter.
import {
  CONNECTOR_KINDS,
  SHAPE_KINDS,
  addObjects,
  createConnector,
  createDocument,
  createLayer,
  createShape,
  replacePage,
  type DiagramDocument,
  type DiagramObject,
  type Page,
  type Port,
  type Shape,
} from "../ui/model/document";

/** A small seeded generator of fractions in [0, 1). */
export function seededRandom(seed: number): () => number {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

const WORDS = ["Review", "Approve", "Ship", "Plan", "Budget", "Hire", "Design", "Test", "Deploy", "Report"];
const COLOURS = ["#eef3fb", "#fff4d6", "#e5f6ea", "#fde8e8", "#ffffff"];
const PORTS: Port[] = ["auto", "auto", "n", "e", "s", "w"];

/** A shape of a varied kind, size, text and style on a grid-like spread. */
export function bigShape(random: () => number, index: number): Shape {
  const kind = SHAPE_KINDS[Math.floor(random() * SHAPE_KINDS.length)];
  const column = index % 100;
  const row = Math.floor(index / 100);
  const text = random() < 0.8 ? `${WORDS[index % WORDS.length]} ${index}` + (random() < 0.3 ? "\nsecond line" : "") : "";
  const shape = createShape(kind, column * 180 + random() * 20, row * 120 + random() * 20, 120 + random() * 60, 50 + random() * 40, text);
  shape.style.fill = COLOURS[index % COLOURS.length];
  if (random() < 0.1) shape.style.fontWeight = 700;
  if (random() < 0.15) shape.groupId = `g_${Math.floor(index / 4)}`;
  return shape;
}

/**
 * A document of one page with `shapes` shapes spread over three layers and
 * `connectors` connectors between random pairs of them, on the top layer.
 */
export function bigDocument(shapes: number, connectors = 0, seed = 1): DiagramDocument {
  const random = seededRandom(seed);
  const doc = createDocument();
  let page: Page = doc.pages[0];
  page = { ...page, layers: [...page.layers, createLayer("Layer 2"), createLayer("Layer 3")] };
  const layerShapes: DiagramObject[][] = [[], [], []];
  const made: Shape[] = [];
  for (let i = 0; i < shapes; i++) {
    const shape = bigShape(random, i);
    made.push(shape);
    layerShapes[i % 3].push(shape);
  }
  const links: DiagramObject[] = [];
  for (let i = 0; i < connectors && made.length > 1; i++) {
    const from = made[Math.floor(random() * made.length)];
    const to = made[Math.floor(random() * made.length)];
    const connector = createConnector(
      from.id,
      to.id,
      CONNECTOR_KINDS[i % CONNECTOR_KINDS.length],
      PORTS[Math.floor(random() * PORTS.length)],
      PORTS[Math.floor(random() * PORTS.length)],
    );
    if (random() < 0.2) connector.label = `link ${i}`;
    links.push(connector);
  }
  for (let l = 0; l < 3; l++) page = addObjects(page, layerShapes[l], page.layers[l].id);
  page = addObjects(page, links, page.layers[2].id);
  return replacePage(doc, page);
}

/** A document of 10,000 shapes. */
export function tenThousandShapes(seed = 1): DiagramDocument {
  return bigDocument(10_000, 0, seed);
}

/** A document whose page holds 5,000 shapes and 5,000 connectors. */
export function fiveThousandPairs(seed = 2): DiagramDocument {
  return bigDocument(5_000, 5_000, seed);
}
