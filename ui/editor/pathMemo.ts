// Geometry of drawn objects remembered per record: a connector's route and
// path data are computed once per change of the connector's own record or of
// its two end shapes' records, a shape's outline once per change of its
// record. Records are never mutated (every edit makes new ones), so identity
// says whether anything changed. Drawing, the selection and picking share
// these. Pure: no DOM, no React.
import type { Connector, Shape } from "../model/document";
import { arrowHeadPath, foldPath, outlinePath, routeConnector, routePath } from "../model/geometry";
import type { Box, ConnectorRoute } from "../model/geometry";
import { translatePath } from "./translatePath";

export interface RoutedPaths {
  route: ConnectorRoute;
  /** The line's path data. */
  line: string;
  /** The arrowheads' path data ("" when there is none), in the line's colour. */
  arrows: string;
}

interface RouteEntry {
  from: Box;
  to: Box;
  route: ConnectorRoute;
  paths: RoutedPaths | null;
}

const routes = new WeakMap<Connector, RouteEntry>();

function entry(c: Connector, from: Box, to: Box): RouteEntry {
  const known = routes.get(c);
  if (known && known.from === from && known.to === to) return known;
  const e: RouteEntry = { from, to, route: routeConnector(c, from, to), paths: null };
  routes.set(c, e);
  return e;
}

/** The route of `c` from `from` to `to`, computed afresh only when one of the three records changed. */
export function connectorRoute(c: Connector, from: Box, to: Box): ConnectorRoute {
  return entry(c, from, to).route;
}

/** The route with its line and arrowhead path data, remembered as the route is. */
export function connectorPaths(c: Connector, from: Box, to: Box): RoutedPaths {
  const e = entry(c, from, to);
  if (e.paths) return e.paths;
  const route = e.route;
  const pts = route.points;
  let arrows = "";
  if (c.endArrow === "arrow") arrows = arrowHeadPath(pts[pts.length - 1], route.endAngle);
  if (c.startArrow === "arrow") arrows += (arrows ? " " : "") + arrowHeadPath(pts[0], route.startAngle);
  e.paths = { route, line: routePath(route), arrows };
  return e.paths;
}

export interface ShapePaths {
  /** The outline's path data, at the shape's place unless the shape is rotated (then at the origin). */
  outline: string;
  /** A note's folded corner likewise, or "". */
  fold: string;
  /** The transform that places a rotated shape, or undefined. */
  transform: string | undefined;
}

const outlines = new WeakMap<Shape, ShapePaths>();

/**
 * The path data a shape is drawn with. Unrotated shapes carry their position
 * in the path data rather than in a transform each, which keeps the browser's
 * paint and layering work small.
 */
export function shapePaths(s: Shape): ShapePaths {
  const known = outlines.get(s);
  if (known) return known;
  const { x, y, w, h, rotation, kind } = s;
  const rotated = rotation !== 0;
  const ox = rotated ? 0 : x;
  const oy = rotated ? 0 : y;
  const out: ShapePaths = {
    outline: translatePath(outlinePath(kind, w, h), ox, oy),
    fold: kind === "note" ? translatePath(foldPath(w, h), ox, oy) : "",
    transform: rotated ? `translate(${x} ${y}) rotate(${rotation} ${w / 2} ${h / 2})` : undefined,
  };
  outlines.set(s, out);
  return out;
}
