// Path texts shared by the canvas and the SVG writer: numbers, polylines,
// quadratic curves and arrowheads.

interface XY {
  x: number;
  y: number;
}

/**
 * A number as written into path texts and SVG: the shortest decimal that
 * reads back as the same double, negative zero as 0, exponent form from
 * 1e21 up and below 1e-6 (as in 1e-7 or 2.5e+21). Infinities and NaN, which
 * no valid document produces, are written as 0 so the text stays parseable.
 */
export function fmt(n: number): string {
  if (!Number.isFinite(n)) return "0";
  // String() gives exactly this form for finite numbers, and "0" for -0.
  return String(n);
}

/** "M" to the first point, then "L" through the others. */
export function polylinePath(points: readonly XY[]): string {
  let out = "";
  for (let i = 0; i < points.length; i++) {
    const p = points[i];
    if (i > 0) out += " ";
    out += (i === 0 ? "M " : "L ") + fmt(p.x) + " " + fmt(p.y);
  }
  return out;
}

/** One quadratic curve through the first three points (a polyline for fewer). */
export function curvePath(points: readonly XY[]): string {
  if (points.length < 3) return polylinePath(points);
  const p0 = points[0];
  const p1 = points[1];
  const p2 = points[2];
  return `M ${fmt(p0.x)} ${fmt(p0.y)} Q ${fmt(p1.x)} ${fmt(p1.y)} ${fmt(p2.x)} ${fmt(p2.y)}`;
}

/**
 * Closed triangular arrowhead with its tip at `tip`, lying back along the
 * route from the direction `angle` (radians): sides of length `size`,
 * 0.4 radians either side of the backward direction.
 */
export function arrowHeadPath(tip: XY, angle: number, size = 10): string {
  const back = angle + Math.PI;
  const b1 = back - 0.4;
  const b2 = back + 0.4;
  const x1 = tip.x + size * Math.cos(b1);
  const y1 = tip.y + size * Math.sin(b1);
  const x2 = tip.x + size * Math.cos(b2);
  const y2 = tip.y + size * Math.sin(b2);
  return `M ${fmt(tip.x)} ${fmt(tip.y)} L ${fmt(x1)} ${fmt(y1)} L ${fmt(x2)} ${fmt(y2)} Z`;
}
