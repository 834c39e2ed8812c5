// What the check of a document's bounds adds to each commit (editLimits), each
// figure against the edit it checks, measured in the same run:
// - a key typed into the format panel's text of one shape on a page of 12,500
//   shapes and 12,500 connectors (the edit: replaceObjects of that shape into
//   the page and the page into the document);
// - a move of every shape of that page (the edit: replaceObjects of all).
// Target: the check takes at most a tenth of the edit it follows.
//
//   npx vitest run --config bench/vitest.bench.config.ts bench/edit-limits.bench.ts
//
// ROUNDS (environment, default 60) sets the number of timed rounds per figure.
import { expect, it } from "vitest";
import { editRefusal } from "../ui/editor/editLimits";
import { replaceObjects, replacePage, type DiagramDocument, type Shape } from "../ui/model/document";
import { fiveThousandPairs } from "./fixtures";

const ROUNDS = Number(process.env.ROUNDS ?? 60);

/** The median time in milliseconds of `run`, after warm-up rounds that let the script engine compile it. */
function median(run: () => unknown): number {
  const WARM_UP = 20;
  const times: number[] = [];
  for (let i = 0; i < ROUNDS + WARM_UP; i++) {
    const start = performance.now();
    run();
    if (i >= WARM_UP) times.push(performance.now() - start);
  }
  return times.sort((a, b) => a - b)[Math.floor(times.length / 2)];
}

function line(name: string, checkMs: number, editMs: number): void {
  const ratio = checkMs / editMs;
  console.log(
    `${name.padEnd(46)} check ${checkMs.toFixed(3).padStart(8)} ms   edit ${editMs.toFixed(3).padStart(8)} ms   ratio ${ratio.toFixed(3)} (target <= 0.1)${ratio <= 0.1 ? "" : "  OVER"}`,
  );
}

it("edit bounds figures", () => {
  const half = fiveThousandPairs();
  // 12,500 shapes and 12,500 connectors: the 5,000 + 5,000 page's objects, repeated to 25,000.
  const source = half.pages[0].layers[0].objects;
  const objects = Array.from({ length: 25_000 }, (_, i) => source[i % source.length]);
  const page = { ...half.pages[0], layers: [{ ...half.pages[0].layers[0], objects }] };
  const doc: DiagramDocument = { ...half, pages: [page], currentPageId: page.id };
  const shape = objects.find((o): o is Shape => o.type === "shape")!;
  console.log(`\n25,000 objects on one page; rounds: ${ROUNDS}`);

  let typed = doc;
  const typeKey = () => (typed = replacePage(doc, replaceObjects(page, [{ ...shape, text: shape.text + "y" }])));
  const typeMs = median(typeKey);
  line("a key typed into a shape's text", median(() => editRefusal(doc, typed)), typeMs);

  let moved = doc;
  const moveAll = () => (moved = replacePage(doc, replaceObjects(page, objects.map((o) => (o.type === "shape" ? { ...o, x: o.x + 1 } : o)))));
  const moveMs = median(moveAll);
  line("a move of every shape of the page", median(() => editRefusal(doc, moved)), moveMs);


  expect(editRefusal(doc, typed)).toBeNull();
  expect(editRefusal(doc, moved)).toBeNull();
});
