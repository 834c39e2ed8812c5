// Splits RGBA rows into the two streams a PDF image takes, the colours (RGB)
// and the opacities (one grey value per pixel), and compresses each with the
// web view's own zlib (CompressionStream) as the rows come. It touches no
// page, so it runs in a worker as well as on the page's thread.

export interface PixelStreams {
  /** The colours, 3 bytes a pixel, row by row, zlib-compressed. */
  colour: Uint8Array;
  /** The opacities, 1 byte a pixel, zlib-compressed; nothing when every pixel is opaque. */
  alpha: Uint8Array | null;
}

export interface PixelCompressor {
  /** Takes the next rows, 4 bytes a pixel (red, green, blue, alpha, not premultiplied). */
  add(rgba: Uint8Array | Uint8ClampedArray): Promise<void>;
  finish(): Promise<PixelStreams>;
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
 * A compressor for an image. `opaque` says its pixels hold no transparency
 * (its surface was made opaque), which spares the opacities.
 */
export function pixelCompressor(opaque: boolean): PixelCompressor {
  const colour = deflater();
  const alpha = opaque ? null : deflater();
  let allOpaque = 255;
  return {
    async add(rgba) {
      const pixels = rgba.length >> 2;
      const rgb = new Uint8Array(pixels * 3);
      const a = alpha ? new Uint8Array(pixels) : null;
      for (let i = 0, j = 0, k = 0; k < pixels; i += 4, j += 3, k++) {
        rgb[j] = rgba[i];
        rgb[j + 1] = rgba[i + 1];
        rgb[j + 2] = rgba[i + 2];
        if (a) allOpaque &= a[k] = rgba[i + 3];
      }
      await Promise.all([colour.write(rgb), a && alpha?.write(a)]);
    },
    async finish() {
      const [colourBytes, alphaBytes] = await Promise.all([colour.close(), alpha?.close() ?? null]);
      return { colour: colourBytes, alpha: allOpaque === 255 ? null : alphaBytes };
    },
  };
}
