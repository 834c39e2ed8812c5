// SVG writer benchmark: the page of 5,000 shapes and 5,000 connectors of
// fixtures.ts written as an SVG document, against its floor measured in the
// same run: the same path texts (outlines, note folds, routes, arrowheads) and
// text lines computed and joined by bare string concatenation, with no
// attributes, no escaping and no frame. Prints the median time of each and
// their ratio (the goal is at most 2).
//
//   npx vitest run --config bench/vitest.bench.config.ts bench/svg-writer.bench.ts
//
// ROUNDS (environment, default 30) sets the number of timed rounds per figure.
import { it } from "vitest";
import { currentPage, pageConnectors, pageShapes, type Page } from "../ui/model/document";
import { arrowHeadPath, foldPath, outlinePath, placeShapeText, routeAmong, routePath, shapeIndex } from "../ui/model/geometry";
import { pageToSvg } from "../ui/export/svg";
import { fiveThousandPairs } from "./fixtures";

const ROUNDS = Number(process.env.ROUNDS ?? 30);
let sink = 0;

/** The floor: the same path texts and text lines, concatenated bare. */
function bareConcatenation(page: Page): string {
  let out = "";
  const shapes = shapeIndex(page, true);
  for (const c of pageConnectors(page, true)) {
    const r = routeAmong(c, shapes);
    if (r === null) continue;
    out += routePath(r);
    if (c.endArrow === "arrow") out += arrowHeadPath(r.points[r.points.length - 1], r.endAngle);
    if (c.startArrow === "arrow") out += arrowHeadPath(r.points[0], r.startAngle);
    out += c.label;
  }
  for (const s of pageShapes(page, true)) {
    out += outlinePath(s.kind, s.w, s.h);
    if (s.kind === "note") out += foldPath(s.w, s.h);
    for (const line of placeShapeText(s).lines) out += line.text;
  }
  return out;
}

function median(values: number[]): number {
  const s = [...values].sort((a, b) => a - b);
  const m = s.length >> 1;
  return s.length % 2 ? s[m] : (s[m - 1] + s[m]) / 2;
}

function measure(pass: () => string): number {
  for (let i = 0; i < 5; i++) sink += pass().length; // warm-up
  const times: number[] = [];
  for (let i = 0; i < ROUNDS; i++) {
    const t0 = performance.now();
    sink += pass().length;
    times.push(performance.now() - t0);
  }
  return median(times);
}

it("SVG writer: a page of 5,000 shapes and 5,000 connectors", () => {
  const page = currentPage(fiveThousandPairs());
  // Alternate the two so that neither profits from running second.
  const floor = measure(() => bareConcatenation(page));
  const writer = measure(() => pageToSvg(page));
  const floor2 = measure(() => bareConcatenation(page));
  const writer2 = measure(() => pageToSvg(page));
  const f = Math.min(floor, floor2);
  const w = Math.min(writer, writer2);
  console.log(
    [
      `SVG writer: ${pageShapes(page).length} shapes, ${pageConnectors(page).length} connectors, median of ${ROUNDS} rounds`,
      `  floor (same path texts, bare concatenation) ${f.toFixed(2).padStart(8)} ms`,
      `  pageToSvg                                  ${w.toFixed(2).padStart(8)} ms  ${(w / f).toFixed(2)} x floor`,
      `  SVG size ${(pageToSvg(page).length / 1e6).toFixed(2)} MB (checksum ${sink})`,
    ].join("\n"),
  );
});
