// Model and document file benchmark, each figure against a reference measured in
// the same run:
// - recording one undo step against a bare JSON.stringify of the same document,
//   for 10,000 shapes and for a page of 5,000 shapes and 5,000 connectors
//   (target: at most 1.5 times): after an ordinary edit (one shape moved), and
//   in the worst case, an unshared copy equal to the newest step. Under Vitest
//   the history also freezes what enters it (development builds only), so these
//   figures include that;
// - saving the 10,000-shape document against JSON.stringify of the same text
//   plus raw Deflate of it (target: at most 1.5 times);
// - reading it back against raw Inflate plus JSON.parse (target: at most 1.5 times).
//
//   npx vitest run --config bench/vitest.bench.config.ts bench/model.bench.ts
//
// ROUNDS (environment, default 15) sets the number of timed rounds per figure;
// each figure is the median, measured in alternation with its reference.
import { deflateSync, inflateSync, unzipSync } from "fflate";
import { expect, it } from "vitest";
import { documentJsonText, loadDocumentBytes, saveDocumentBytes, stampDocument } from "../ui/files/format";
import { deepCopy, replaceObjects, replacePage, type DiagramDocument } from "../ui/model/document";
import { History } from "../ui/model/history";
import { fiveThousandPairs, tenThousandShapes } from "./fixtures";

const ROUNDS = Number(process.env.ROUNDS ?? 15);

interface Timed {
  run: () => unknown;
  /** Runs untimed before each timed run. */
  prepare?: () => void;
}

/**
 * Median times in milliseconds of the figure and its reference, measured in
 * alternation (two warm-up rounds, then `ROUNDS` timed ones) so that a change in
 * the machine's load falls on both alike.
 */
async function medians(figure: Timed, reference: Timed): Promise<[number, number]> {
  const times: [number[], number[]] = [[], []];
  const once = async (timed: Timed): Promise<number> => {
    timed.prepare?.();
    const start = performance.now();
    const result = timed.run();
    if (result instanceof Promise) await result;
    return performance.now() - start;
  };
  for (let i = 0; i < ROUNDS + 2; i++) {
    const a = await once(figure);
    const b = await once(reference);
    if (i >= 2) {
      times[0].push(a);
      times[1].push(b);
    }
  }
  const mid = (list: number[]) => list.sort((x, y) => x - y)[Math.floor(list.length / 2)];
  return [mid(times[0]), mid(times[1])];
}

function line(name: string, ms: number, reference: string, refMs: number, target: number): void {
  const ratio = ms / refMs;
  console.log(
    `${name.padEnd(44)} ${ms.toFixed(2).padStart(8)} ms   ${reference.padEnd(34)} ${refMs.toFixed(2).padStart(8)} ms   ratio ${ratio.toFixed(2)} (target <= ${target})${ratio <= target ? "" : "  OVER"}`,
  );
}

/** Documents that each move one shape of `doc` (a different one each time), as a drag does. */
function moves(doc: DiagramDocument, count: number): DiagramDocument[] {
  const page = doc.pages[0];
  const shapes = page.layers.flatMap((layer) => layer.objects).filter((o) => o.type === "shape");
  return Array.from({ length: count }, (_, i) => {
    const shape = shapes[(i * 7919) % shapes.length];
    return replacePage(doc, replaceObjects(page, [{ ...shape, x: shape.x + 16 }]));
  });
}

/**
 * Pushing a state the history compares with its newest step. `edited`: the step
 * and the state share every record but one moved shape (the ordinary case);
 * `copy`: the state is an unshared deep copy of the newest step, so the
 * comparison walks the whole document and finds it the same (the worst case).
 */
async function historyFigures(name: string, doc: DiagramDocument): Promise<void> {
  const stringify: Timed = { run: () => JSON.stringify(doc) };
  const states = moves(doc, 8);
  const history = new History();
  let i = 0;
  const [editMs, ref1] = await medians(
    {
      run: () => history.push(states[i + 1]),
      prepare: () => {
        history.clear();
        i = (i + 1) % (states.length - 1);
        history.push(states[i]);
      },
    },
    stringify,
  );
  line(`push after moving a shape, ${name}`, editMs, "JSON.stringify", ref1, 1.5);
  const copy = deepCopy(doc);
  const [copyMs, ref2] = await medians(
    {
      run: () => history.push(copy),
      prepare: () => {
        history.clear();
        history.push(doc);
      },
    },
    stringify,
  );
  expect(history.canUndo()).toBe(true);
  line(`push of an equal copy, ${name}`, copyMs, "JSON.stringify", ref2, 1.5);
  history.clear();
}

it("model and document file figures", async () => {
  const big = tenThousandShapes();
  const pairs = fiveThousandPairs();
  const text = documentJsonText(stampDocument(big));
  console.log(`\n10,000 shapes: ${(text.length / 1e6).toFixed(1)} MB of JSON text; rounds: ${ROUNDS}`);

  await historyFigures("10,000 shapes", big);
  await historyFigures("5,000 + 5,000", pairs);

  const encoder = new TextEncoder();
  const [saveMs, floorSaveMs] = await medians(
    { run: () => saveDocumentBytes(big) },
    { run: () => deflateSync(encoder.encode(documentJsonText(stampDocument(big)))) },
  );
  line("save 10,000 shapes", saveMs, "JSON.stringify + raw Deflate", floorSaveMs, 1.5);

  const bytes = await saveDocumentBytes(big);
  const raw = deflateSync(encoder.encode(text));
  const decoder = new TextDecoder();
  const [loadMs, floorLoadMs] = await medians(
    { run: () => loadDocumentBytes(bytes) },
    { run: () => JSON.parse(decoder.decode(inflateSync(raw))) },
  );
  line("read 10,000 shapes", loadMs, "raw Inflate + JSON.parse", floorLoadMs, 1.5);
  console.log(`file size ${(bytes.length / 1e3).toFixed(0)} kB`);

  // The figures are only meaningful if the work was real.
  const loaded = await loadDocumentBytes(bytes);
  expect(JSON.stringify(loaded)).toBe(JSON.stringify(stampDocument(big)));
  expect(Object.keys(unzipSync(bytes))).toEqual(["document.json", "mimetype"]);
});
