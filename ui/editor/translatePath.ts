// Moving path data by an offset, for drawing shapes at their places.
const PATH_ARGS: Record<string, number> = { M: 2, L: 2, H: 1, V: 1, Q: 4, A: 7, Z: 0 };

/**
 * A path text (absolute commands M, L, H, V, Q, A, Z, as the outlines are
 * written) moved by (dx, dy). Drawing shapes with moved path data instead of
 * a transform per shape keeps the browser's paint work proportional to what
 * changed.
 */
export function translatePath(d: string, dx: number, dy: number): string {
  if (dx === 0 && dy === 0) return d;
  const tokens = d.trim().split(/\s+/);
  const out: string[] = [];
  let cmd = "";
  let argIndex = 0;
  for (const t of tokens) {
    if (t in PATH_ARGS) {
      cmd = t;
      argIndex = 0;
      out.push(t);
      continue;
    }
    const v = Number(t);
    const n = PATH_ARGS[cmd] ?? 0;
    const i = n > 0 ? argIndex % n : 0;
    argIndex++;
    let axis: "x" | "y" | null = null;
    if (cmd === "H") axis = "x";
    else if (cmd === "V") axis = "y";
    else if (cmd === "A") axis = i === 5 ? "x" : i === 6 ? "y" : null;
    else if (cmd !== "") axis = i % 2 === 0 ? "x" : "y";
    out.push(String(axis === "x" ? v + dx : axis === "y" ? v + dy : v));
  }
  return out.join(" ");
}
