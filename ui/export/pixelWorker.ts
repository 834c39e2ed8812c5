// The worker that compresses a raster's pixels off the page's thread: it
// takes bands of RGBA rows, answers each with "taken" once compressed, and
// at "finish" answers the compressed streams.
import { pixelCompressor } from "./pixelCompressor";
import type { PixelCompressor } from "./pixelCompressor";

/** What the page sends. */
export type PixelWorkerRequest = { start: { opaque: boolean } } | { band: ArrayBuffer } | { finish: true };
/** What the worker answers. */
export type PixelWorkerAnswer = { taken: true } | { done: { colour: Uint8Array; alpha: Uint8Array | null } } | { failed: string };

const scope = self as unknown as {
  onmessage: ((e: MessageEvent<PixelWorkerRequest>) => void) | null;
  postMessage(message: PixelWorkerAnswer, transfer?: Transferable[]): void;
};

let compressor: PixelCompressor | null = null;
// Messages are handled one after another, in the order they came.
let queue = Promise.resolve();

scope.onmessage = (e) => {
  const request = e.data;
  queue = queue
    .then(async () => {
      if ("start" in request) {
        compressor = pixelCompressor(request.start.opaque);
      } else if ("band" in request) {
        await compressor!.add(new Uint8Array(request.band));
        scope.postMessage({ taken: true });
      } else {
        const done = await compressor!.finish();
        compressor = null;
        const transfer = [done.colour.buffer, ...(done.alpha ? [done.alpha.buffer] : [])] as ArrayBuffer[];
        scope.postMessage({ done }, transfer);
      }
    })
    .catch((error: unknown) => scope.postMessage({ failed: String(error) }));
};
