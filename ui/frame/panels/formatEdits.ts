// What the format panel's fields do to the selection: each edit returns every
// selected object, the shapes (or the connectors) changed alike and the others
// as they were, ready to replace their namesakes in the page.
import type { ArrowHead, Connector, ConnectorKind, DiagramObject, Shape, ShapeStyle } from "../../model/document";

export const LINE_WIDTH_FALLBACK = 0;
export const FONT_SIZE_FALLBACK = 13;
export const BOLD_WEIGHT = 700;
export const REGULAR_WEIGHT = 500;

/** The first selected shape and the first selected connector, in the page's order. */
export function formatTargets(selected: readonly DiagramObject[]): { shape: Shape | null; connector: Connector | null } {
  let shape: Shape | null = null;
  let connector: Connector | null = null;
  for (const o of selected) {
    if (o.type === "shape") shape ??= o;
    else connector ??= o;
    if (shape && connector) break;
  }
  return { shape, connector };
}

export function editShapes(selected: readonly DiagramObject[], change: (s: Shape) => Shape): DiagramObject[] {
  return selected.map((o) => (o.type === "shape" ? change(o) : o));
}

export function editConnectors(selected: readonly DiagramObject[], change: (c: Connector) => Connector): DiagramObject[] {
  return selected.map((o) => (o.type === "connector" ? change(o) : o));
}

export function styleShapes(selected: readonly DiagramObject[], patch: Partial<ShapeStyle>): DiagramObject[] {
  return editShapes(selected, (s) => ({ ...s, style: { ...s.style, ...patch } }));
}

/**
 * A number field's entry: empty, not a number, 0 and anything below 0 give
 * the fallback (no line width or font size is negative).
 */
export function readNumberEntry(text: string, fallback: number): number {
  const n = text.trim() === "" ? NaN : Number(text);
  return Number.isFinite(n) && n > 0 ? n : fallback;
}

/** Bold on or off for every selected shape, decided by the first shape's weight alone. */
export function toggleBold(selected: readonly DiagramObject[]): DiagramObject[] {
  const first = formatTargets(selected).shape;
  if (!first) return [...selected];
  return styleShapes(selected, { fontWeight: first.style.fontWeight >= BOLD_WEIGHT ? REGULAR_WEIGHT : BOLD_WEIGHT });
}

/** Italic on or off for every selected shape, decided by the first shape's style alone. */
export function toggleItalic(selected: readonly DiagramObject[]): DiagramObject[] {
  const first = formatTargets(selected).shape;
  if (!first) return [...selected];
  return styleShapes(selected, { fontStyle: first.style.fontStyle === "italic" ? "normal" : "italic" });
}

export function setShapeText(selected: readonly DiagramObject[], text: string): DiagramObject[] {
  return editShapes(selected, (s) => ({ ...s, text }));
}

export function setConnectorLabel(selected: readonly DiagramObject[], label: string): DiagramObject[] {
  return editConnectors(selected, (c) => ({ ...c, label }));
}

export function setConnectorKindOf(selected: readonly DiagramObject[], kind: ConnectorKind): DiagramObject[] {
  return editConnectors(selected, (c) => ({ ...c, kind }));
}

export function setEndArrow(selected: readonly DiagramObject[], choice: string): DiagramObject[] {
  const endArrow: ArrowHead = choice === "arrow" ? "arrow" : "none";
  return editConnectors(selected, (c) => ({ ...c, endArrow }));
}
