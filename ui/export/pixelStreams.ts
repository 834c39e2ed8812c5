// A raster's pixels as the two compressed streams a PDF image takes: the
// colours (RGB) and the opacity (one grey value per pixel). The surface is
// read a band of rows at a time and each band is compressed by the web
// view's own zlib (CompressionStream) as it comes, so the work runs in short
// steps between frames and never holds more than a band uncompressed.
import { framePacer } from "./nextFrame";
import type { Raster } from "./raster";

/** Bytes of RGBA read per band: some tens of milliseconds of work each. */
const BAND_BYTES = 1 << 20;

export interface PixelStreams {
  /** The colours, 3 bytes a pixel, row by row, zlib-compressed. */
  colour: Uint8Array;
  /** The opacities, 1 byte a pixel, zlib-compressed; nothing when every pixel is opaque. */
  alpha: Uint8Array | null;
}

/** A zlib stream fed chunk by chunk. */
function deflater(): { write(bytes: Uint8Array<ArrayBuffer>): Promise<void>; close(): Promise<Uint8Array> } {
  const stream = new CompressionStream("deflate");
  const writer = stream.writable.getWriter();
  const out = new Response(stream.readable).arrayBuffer();
  return {
    write: (bytes) => writer.write(bytes),
    close: async () => {
      await writer.close();
      return new Uint8Array(await out);
    },
  };
}

/**
 * The raster's colours and opacities, compressed. `opaque` says the surface
 * holds no transparency (it was made opaque), which spares the opacities.
 * `progress` is told the share of rows done, from 0 to 1.
 */
export async function compressPixels(raster: Raster, opaque: boolean, progress: (done: number) => void): Promise<PixelStreams> {
  const { context, width, height } = raster;
  const colour = deflater();
  const alpha = opaque ? null : deflater();
  const rows = Math.max(1, Math.floor(BAND_BYTES / (width * 4)));
  const pause = framePacer();
  let allOpaque = 255;
  for (let y = 0; y < height; y += rows) {
    const n = Math.min(rows, height - y);
    const rgba = context.getImageData(0, y, width, n).data;
    const rgb = new Uint8Array(width * n * 3);
    const a = alpha ? new Uint8Array(width * n) : null;
    for (let i = 0, j = 0, k = 0; i < rgba.length; i += 4, j += 3, k++) {
      rgb[j] = rgba[i];
      rgb[j + 1] = rgba[i + 1];
      rgb[j + 2] = rgba[i + 2];
      if (a) allOpaque &= a[k] = rgba[i + 3];
    }
    await Promise.all([colour.write(rgb), a && alpha?.write(a)]);
    progress((y + n) / height);
    await pause();
  }
  const [colourBytes, alphaBytes] = await Promise.all([colour.close(), alpha?.close() ?? null]);
  return { colour: colourBytes, alpha: allOpaque === 255 ? null : alphaBytes };
}
