// A raster's pixels as the two compressed streams of a PDF image, or as a
// PNG file. The web view draws on the page's thread only: the raster is
// drawn and read there a band of rows at a time, between frames, and each
// band goes to a worker that filters and compresses it meanwhile, so drawing
// and compressing overlap and the page stays free to draw.
import type { PixelStreams } from "./pixelCompressor";
import type { PixelResult, PixelTarget, PixelWorkerAnswer, PixelWorkerRequest } from "./pixelWorker";
import { drawBands } from "./raster";
import type { RasterOptions, RasterPlan } from "./raster";

/** Bands handed over and not yet compressed, at most: bounds the memory they hold. */
const BANDS_IN_FLIGHT = 4;

/** The worker, fed bands with a bound on those not yet compressed. */
function compressingWorker(target: PixelTarget) {
  const worker = new Worker(new URL("./pixelWorker.ts", import.meta.url), { type: "module" });
  const send = (request: PixelWorkerRequest, transfer: Transferable[] = []) => worker.postMessage(request, transfer);
  let inFlight = 0;
  let failure: Error | null = null;
  let wake: (() => void) | null = null;
  let done: ((result: PixelResult) => void) | null = null;
  const fail = (text: string) => {
    failure = new Error(text);
    wake?.();
  };
  worker.onmessage = (e: MessageEvent<PixelWorkerAnswer>) => {
    const answer = e.data;
    if ("taken" in answer) {
      inFlight--;
      wake?.();
    } else if ("done" in answer) done?.(answer.done);
    else fail(answer.failed);
  };
  worker.onerror = (e) => {
    e.preventDefault();
    fail(e.message || "the compressing worker failed");
  };
  /** Resolves when `ready` holds, rejects when the worker failed. */
  const until = async (ready: () => boolean) => {
    while (!ready() && !failure) await new Promise<void>((resolve) => (wake = resolve));
    wake = null;
    if (failure) throw failure;
  };
  send({ start: target });
  return {
    async add(rgba: Uint8ClampedArray) {
      send({ band: rgba.buffer as ArrayBuffer }, [rgba.buffer as ArrayBuffer]);
      inFlight++;
      await until(() => inFlight < BANDS_IN_FLIGHT);
    },
    async finish(): Promise<PixelResult> {
      let result: PixelResult | null = null;
      done = (r) => {
        result = r;
        wake?.();
      };
      send({ finish: true });
      await until(() => result !== null);
      return result!;
    },
    close: () => worker.terminate(),
  };
}

/** Draws the raster band by band into the worker; answers what the worker made. */
async function drawInto(plan: RasterPlan, scale: number, options: RasterOptions, target: PixelTarget, progress: (done: number) => void): Promise<PixelResult> {
  const worker = compressingWorker(target);
  try {
    await drawBands(plan, scale, options, (rgba) => worker.add(rgba), progress);
    return await worker.finish();
  } finally {
    worker.close();
  }
}

/**
 * The raster's colours and opacities, compressed. `opaque` draws it on an
 * opaque surface, which spares the opacities. `progress` is told the share
 * of the work done, from 0 to 1.
 */
export async function compressPixels(plan: RasterPlan, scale: number, opaque: boolean, progress: (done: number) => void): Promise<PixelStreams> {
  const result = await drawInto(plan, scale, { opaque }, { pdf: { opaque } }, progress);
  if (!("streams" in result)) throw new Error("the worker made no PDF image");
  return result.streams;
}

/** The raster as a PNG file, 8-bit RGBA. `progress` is told the share of the work done, from 0 to 1. */
export async function encodePng(plan: RasterPlan, scale: number, progress: (done: number) => void): Promise<Uint8Array> {
  const result = await drawInto(plan, scale, {}, { png: { width: plan.width, height: plan.height } }, progress);
  if (!("png" in result)) throw new Error("the worker made no PNG");
  return result.png;
}
