// The diagram document: plain records, their defaults, identifiers, queries and
// immutable edits. Nothing here draws, stores or shows anything.
//
// Records are built with their fields in a fixed order. That order is the order
// in which the file writer emits keys and in which the history serialises a
// document to compare states, so every constructor and every edit keeps it.
//
// Documents are immutable in use: an edit returns a new container and shares
// every page, layer and object it did not change (same object identity).

/** Version of the application, written into every new and saved document. */
export const APP_VERSION = "0.1.4";

/** The format identifier of a document. */
export const DOCUMENT_FORMAT = "tqorvane";

/** The format version of a document. */
export const DOCUMENT_VERSION = 1;

// ---------------------------------------------------------------------------
// Value types

/** A position in page units, from the page's top-left corner, y downward. */
export interface Point {
  x: number;
  y: number;
}

/** A box by its top-left corner and size; any record with these fields serves. */
export interface Box {
  x: number;
  y: number;
  w: number;
  h: number;
}

/** A side of a shape's box: top, right, bottom, left. */
export type Side = "n" | "e" | "s" | "w";

/** Where a connector attaches: the middle of a side, or the side facing the other shape. */
export type Port = Side | "auto";

export type ShapeKind =
  | "rect"
  | "round-rect"
  | "ellipse"
  | "diamond"
  | "triangle"
  | "arrow"
  | "parallelogram"
  | "document"
  | "stadium"
  | "cloud"
  | "note"
  | "text";

/** Every shape kind, in the order offered to the user and checked by the reader. */
export const SHAPE_KINDS: readonly ShapeKind[] = [
  "rect",
  "round-rect",
  "ellipse",
  "diamond",
  "triangle",
  "arrow",
  "parallelogram",
  "document",
  "stadium",
  "cloud",
  "note",
  "text",
];

export type ConnectorKind = "straight" | "elbow" | "curve";

/** Every connector kind, in order. */
export const CONNECTOR_KINDS: readonly ConnectorKind[] = ["straight", "elbow", "curve"];

export type ArrowHead = "arrow" | "none";
export type FontStyle = "normal" | "italic";
export type TextAlign = "left" | "center" | "right";

// ---------------------------------------------------------------------------
// Records

export interface GridSettings {
  size: number;
  visible: boolean;
  snap: boolean;
}

export interface ShapeStyle {
  fill: string;
  stroke: string;
  strokeWidth: number;
  fontFamily: string;
  fontSize: number;
  fontWeight: number;
  fontStyle: FontStyle;
  color: string;
  align: TextAlign;
}

export interface ConnectorStyle {
  stroke: string;
  strokeWidth: number;
  fontFamily: string;
  fontSize: number;
  color: string;
}

export interface Shape {
  type: "shape";
  id: string;
  kind: ShapeKind;
  x: number;
  y: number;
  w: number;
  h: number;
  rotation: number;
  text: string;
  style: ShapeStyle;
  /** Group membership; absent (no key at all) when the shape belongs to no group. */
  groupId?: string;
}

export interface ConnectorEnd {
  shapeId: string;
  port: Port;
}

export interface Connector {
  type: "connector";
  id: string;
  kind: ConnectorKind;
  from: ConnectorEnd;
  to: ConnectorEnd;
  startArrow: ArrowHead;
  endArrow: ArrowHead;
  label: string;
  style: ConnectorStyle;
}

/** An object on a layer: a shape or a connector, told apart by `type`. */
export type DiagramObject = Shape | Connector;

export interface Layer {
  id: string;
  name: string;
  visible: boolean;
  locked: boolean;
  /** In stacking order: the first is drawn first (bottom), the last on top. */
  objects: DiagramObject[];
}

export interface Page {
  id: string;
  name: string;
  width: number;
  height: number;
  background: string;
  grid: GridSettings;
  guides: boolean;
  /** The first is the bottom layer, the last the top layer. */
  layers: Layer[];
}

export interface DiagramDocument {
  format: string;
  version: number;
  appVersion: string;
  pages: Page[];
  currentPageId: string;
}

export function isShape(object: DiagramObject): object is Shape {
  return object.type === "shape";
}

export function isConnector(object: DiagramObject): object is Connector {
  return object.type === "connector";
}

// ---------------------------------------------------------------------------
// Defaults

export const DEFAULT_PAGE_SIZE: Readonly<{ width: number; height: number }> = Object.freeze({
  width: 1600,
  height: 1100,
});

export const DEFAULT_PAGE_BACKGROUND = "#f7f4ee";

const DEFAULT_FONT_FAMILY = "system-ui, 'Segoe UI', sans-serif";

export const DEFAULT_SHAPE_STYLE: Readonly<ShapeStyle> = Object.freeze({
  fill: "#eef3fb",
  stroke: "#16397a",
  strokeWidth: 1.75,
  fontFamily: DEFAULT_FONT_FAMILY,
  fontSize: 13,
  fontWeight: 500,
  fontStyle: "normal",
  color: "#12233f",
  align: "center",
});

export const DEFAULT_CONNECTOR_STYLE: Readonly<ConnectorStyle> = Object.freeze({
  stroke: "#16397a",
  strokeWidth: 1.75,
  fontFamily: DEFAULT_FONT_FAMILY,
  fontSize: 12,
  color: "#12233f",
});

// ---------------------------------------------------------------------------
// Identifiers

let idCounter = 0;

/**
 * A new identifier: the prefix, "_", a per-run counter in base 36 and six random
 * base-36 characters. Every identifier made in one run differs from the others.
 */
export function createId(prefix = "n"): string {
  idCounter += 1;
  const random = Math.random().toString(36).slice(2, 8);
  return prefix + "_" + idCounter.toString(36) + random;
}

// ---------------------------------------------------------------------------
// Constructors

/** The size raised, each dimension separately, to the kind's minimum. */
export function minShapeSize(kind: ShapeKind, w: number, h: number): { w: number; h: number } {
  switch (kind) {
    case "text":
      return { w: Math.max(w, 120), h: Math.max(h, 32) };
    case "ellipse":
    case "stadium":
      return { w: Math.max(w, 132), h: Math.max(h, 56) };
    case "diamond":
      return { w: Math.max(w, 140), h: Math.max(h, 90) };
    case "cloud":
      return { w: Math.max(w, 160), h: Math.max(h, 90) };
    case "note":
      return { w: Math.max(w, 120), h: Math.max(h, 120) };
    default:
      return { w, h };
  }
}

/** The label a new shape of this kind carries when it is created without text. */
export function defaultShapeText(kind: ShapeKind): string {
  switch (kind) {
    case "text":
      return "Text";
    case "note":
      return "Note";
    case "diamond":
      return "Decision";
    case "cloud":
      return "Idea";
    default:
      return "";
  }
}

export function defaultShapeStyle(): ShapeStyle {
  const d = DEFAULT_SHAPE_STYLE;
  return {
    fill: d.fill,
    stroke: d.stroke,
    strokeWidth: d.strokeWidth,
    fontFamily: d.fontFamily,
    fontSize: d.fontSize,
    fontWeight: d.fontWeight,
    fontStyle: d.fontStyle,
    color: d.color,
    align: d.align,
  };
}

export function defaultConnectorStyle(): ConnectorStyle {
  const d = DEFAULT_CONNECTOR_STYLE;
  return {
    stroke: d.stroke,
    strokeWidth: d.strokeWidth,
    fontFamily: d.fontFamily,
    fontSize: d.fontSize,
    color: d.color,
  };
}

export function defaultGridSettings(): GridSettings {
  return { size: 16, visible: true, snap: true };
}

/**
 * A new shape. The size is raised to the kind's minimum; an empty text takes the
 * kind's default text (a text of blanks only is kept). The position is taken as given.
 */
export function createShape(kind: ShapeKind, x: number, y: number, w = 140, h = 64, text = ""): Shape {
  const size = minShapeSize(kind, w, h);
  return {
    type: "shape",
    id: createId("s"),
    kind,
    x,
    y,
    w: size.w,
    h: size.h,
    rotation: 0,
    text: text === "" ? defaultShapeText(kind) : text,
    style: defaultShapeStyle(),
  };
}

/** A new connector from one shape to another. */
export function createConnector(
  fromShapeId: string,
  toShapeId: string,
  kind: ConnectorKind = "elbow",
  fromPort: Port = "auto",
  toPort: Port = "auto",
): Connector {
  return {
    type: "connector",
    id: createId("c"),
    kind,
    from: { shapeId: fromShapeId, port: fromPort },
    to: { shapeId: toShapeId, port: toPort },
    startArrow: "none",
    endArrow: "arrow",
    label: "",
    style: defaultConnectorStyle(),
  };
}

export function createLayer(name = "Layer 1"): Layer {
  return { id: createId("l"), name, visible: true, locked: false, objects: [] };
}

/** A new page with one layer "Layer 1"; the page's identifier is drawn before its layer's. */
export function createPage(name = "Page 1"): Page {
  const id = createId("p");
  return {
    id,
    name,
    width: DEFAULT_PAGE_SIZE.width,
    height: DEFAULT_PAGE_SIZE.height,
    background: DEFAULT_PAGE_BACKGROUND,
    grid: defaultGridSettings(),
    guides: true,
    layers: [createLayer("Layer 1")],
  };
}

/** A new document of one page, which is the current page. */
export function createDocument(pageName = "Page 1"): DiagramDocument {
  const page = createPage(pageName);
  return {
    format: DOCUMENT_FORMAT,
    version: DOCUMENT_VERSION,
    appVersion: APP_VERSION,
    pages: [page],
    currentPageId: page.id,
  };
}

// ---------------------------------------------------------------------------
// Queries (they return the records themselves and copy nothing)

/** The page that `currentPageId` names, else the first page. */
export function currentPage(doc: DiagramDocument): Page {
  const pages = doc.pages;
  for (let i = 0; i < pages.length; i++) {
    if (pages[i].id === doc.currentPageId) return pages[i];
  }
  return pages[0];
}

/** Every object of every layer, in stacking order (first layer first). */
export function allObjects(page: Page): DiagramObject[] {
  const out: DiagramObject[] = [];
  for (const layer of page.layers) {
    for (const object of layer.objects) out.push(object);
  }
  return out;
}

/** The objects of the visible layers, in stacking order. Locked layers are included. */
export function visibleObjects(page: Page): DiagramObject[] {
  const out: DiagramObject[] = [];
  for (const layer of page.layers) {
    if (!layer.visible) continue;
    for (const object of layer.objects) out.push(object);
  }
  return out;
}

export function pageShapes(page: Page, visibleOnly = false): Shape[] {
  const out: Shape[] = [];
  for (const layer of page.layers) {
    if (visibleOnly && !layer.visible) continue;
    for (const object of layer.objects) if (object.type === "shape") out.push(object);
  }
  return out;
}

export function pageConnectors(page: Page, visibleOnly = false): Connector[] {
  const out: Connector[] = [];
  for (const layer of page.layers) {
    if (visibleOnly && !layer.visible) continue;
    for (const object of layer.objects) if (object.type === "connector") out.push(object);
  }
  return out;
}

// ---------------------------------------------------------------------------
// Edits (each returns a new value and leaves its arguments unchanged)

/** The document with the page of the same identifier replaced in its place; an unknown page is not added. */
export function replacePage(doc: DiagramDocument, page: Page): DiagramDocument {
  return { ...doc, pages: doc.pages.map((p) => (p.id === page.id ? page : p)) };
}

/**
 * The page with every object whose identifier matches a given object replaced by
 * it, in the same layer and place. Unmatched given objects are ignored; of two
 * given objects with one identifier the later wins.
 */
export function replaceObjects(page: Page, objects: readonly DiagramObject[]): Page {
  const byId = new Map<string, DiagramObject>();
  for (const object of objects) byId.set(object.id, object);
  return {
    ...page,
    layers: page.layers.map((layer) => ({
      ...layer,
      objects: layer.objects.map((object) => byId.get(object.id) ?? object),
    })),
  };
}

/** The layer that receives new objects: the given one, else the first visible unlocked one, else the first. */
function targetLayerId(page: Page, layerId: string | undefined): string | undefined {
  if (layerId !== undefined) return layerId;
  for (const layer of page.layers) {
    if (layer.visible && !layer.locked) return layer.id;
  }
  return page.layers[0]?.id;
}

/**
 * The page with the object on top of the target layer (see `targetLayerId`).
 * When no layer has the target identifier the object is dropped.
 */
export function addObject(page: Page, object: DiagramObject, layerId?: string): Page {
  return addObjects(page, [object], layerId);
}

/** The page with the objects, in their order, on top of the target layer; the last ends on top. */
export function addObjects(page: Page, objects: readonly DiagramObject[], layerId?: string): Page {
  const target = targetLayerId(page, layerId);
  return {
    ...page,
    layers: page.layers.map((layer) =>
      layer.id === target ? { ...layer, objects: [...layer.objects, ...objects] } : layer,
    ),
  };
}

/**
 * The page without the objects whose identifiers are in the set, and without every
 * connector, on any layer, that starts or ends at a shape whose identifier is in the set.
 */
export function removeObjects(page: Page, ids: ReadonlySet<string>): Page {
  return {
    ...page,
    layers: page.layers.map((layer) => ({
      ...layer,
      objects: layer.objects.filter((object) => {
        if (ids.has(object.id)) return false;
        if (object.type === "connector" && (ids.has(object.from.shapeId) || ids.has(object.to.shapeId))) {
          return false;
        }
        return true;
      }),
    })),
  };
}

// ---------------------------------------------------------------------------
// Deep copy

/**
 * A deep copy of plain data (objects, arrays, primitives) that shares nothing
 * with its argument. Keys keep their order, so the copy serialises to the same
 * JSON text as the original.
 */
export function deepCopy<T>(value: T): T {
  return copyValue(value) as T;
}

const hasOwn = Object.prototype.hasOwnProperty;

function copyValue(value: unknown): unknown {
  if (typeof value !== "object" || value === null) return value;
  if (Array.isArray(value)) {
    const n = value.length;
    const out = new Array<unknown>(n);
    for (let i = 0; i < n; i++) out[i] = copyValue(value[i]);
    return out;
  }
  const source = value as Record<string, unknown>;
  const out: Record<string, unknown> = {};
  for (const key in source) {
    if (!hasOwn.call(source, key)) continue;
    if (key === "__proto__") {
      // A plain assignment would replace the copy's prototype instead of adding a key.
      Object.defineProperty(out, key, { value: copyValue(source[key]), enumerable: true, writable: true, configurable: true });
    } else {
      out[key] = copyValue(source[key]);
    }
  }
  return out;
}
