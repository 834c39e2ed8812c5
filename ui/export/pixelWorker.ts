// The worker that compresses a raster's pixels off the page's thread: it
// takes bands of RGBA rows, answers each with "taken" once compressed, and
// at "finish" answers what it made: the two streams of a PDF image, or a
// PNG file.
import { pixelCompressor } from "./pixelCompressor";
import type { PixelStreams } from "./pixelCompressor";
import { pngEncoder } from "./pngEncoder";

/** What the worker makes of the pixels. */
export type PixelTarget = { pdf: { opaque: boolean } } | { png: { width: number; height: number } };
/** What the page sends. */
export type PixelWorkerRequest = { start: PixelTarget } | { band: ArrayBuffer } | { finish: true };
/** What the worker made. */
export type PixelResult = { streams: PixelStreams } | { png: Uint8Array };
/** What the worker answers. */
export type PixelWorkerAnswer = { taken: true } | { done: PixelResult } | { failed: string };

interface Sink {
  add(rgba: Uint8Array): Promise<void>;
  finish(): Promise<PixelResult>;
}

function sinkFor(target: PixelTarget): Sink {
  if ("png" in target) {
    const png = pngEncoder(target.png.width, target.png.height);
    return { add: (rgba) => png.add(rgba), finish: async () => ({ png: await png.finish() }) };
  }
  const pdf = pixelCompressor(target.pdf.opaque);
  return { add: (rgba) => pdf.add(rgba), finish: async () => ({ streams: await pdf.finish() }) };
}

const buffersOf = (result: PixelResult): ArrayBuffer[] =>
  ("png" in result ? [result.png] : [result.streams.colour, ...(result.streams.alpha ? [result.streams.alpha] : [])]).map(
    (bytes) => bytes.buffer as ArrayBuffer,
  );

const scope = self as unknown as {
  onmessage: ((e: MessageEvent<PixelWorkerRequest>) => void) | null;
  postMessage(message: PixelWorkerAnswer, transfer?: Transferable[]): void;
};

let sink: Sink | null = null;
// Messages are handled one after another, in the order they came.
let queue = Promise.resolve();

scope.onmessage = (e) => {
  const request = e.data;
  queue = queue
    .then(async () => {
      if ("start" in request) {
        sink = sinkFor(request.start);
      } else if ("band" in request) {
        await sink!.add(new Uint8Array(request.band));
        scope.postMessage({ taken: true });
      } else {
        const done = await sink!.finish();
        sink = null;
        scope.postMessage({ done }, buffersOf(done));
      }
    })
    .catch((error: unknown) => scope.postMessage({ failed: String(error) }));
};
