// The style numbers as everything that draws a page uses them. A line width
// or a font size below zero has no meaning in a drawing (SVG renderers drop
// the outline or the text, or complain), and the format panel never stores
// one, but a file made elsewhere may hold it. It is drawn as the panel takes
// such an entry: a negative line width as no line, a negative font size as
// the default size of the object's style.
import { DEFAULT_CONNECTOR_STYLE, DEFAULT_SHAPE_STYLE } from "./document";
import type { Connector, Shape } from "./document";

/** A line width as drawn: 0 in place of a negative one. */
export function drawnLineWidth(width: number): number {
  return width < 0 ? 0 : width;
}

/** A font size as drawn: the default size in place of a negative one. */
export function drawnFontSize(size: number, defaultSize: number): number {
  return size < 0 ? defaultSize : size;
}

/** The shape as drawn: the same record when its line width and font size are usable. */
export function drawnShape(shape: Shape): Shape {
  const { strokeWidth, fontSize } = shape.style;
  if (strokeWidth >= 0 && fontSize >= 0) return shape;
  return {
    ...shape,
    style: { ...shape.style, strokeWidth: drawnLineWidth(strokeWidth), fontSize: drawnFontSize(fontSize, DEFAULT_SHAPE_STYLE.fontSize) },
  };
}

/** The connector as drawn: the same record when its line width and font size are usable. */
export function drawnConnector(connector: Connector): Connector {
  const { strokeWidth, fontSize } = connector.style;
  if (strokeWidth >= 0 && fontSize >= 0) return connector;
  return {
    ...connector,
    style: { ...connector.style, strokeWidth: drawnLineWidth(strokeWidth), fontSize: drawnFontSize(fontSize, DEFAULT_CONNECTOR_STYLE.fontSize) },
  };
}
