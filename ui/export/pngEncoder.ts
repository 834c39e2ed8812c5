// A PNG file written from RGBA rows as they come: each row filtered (the
// difference to the pixel on its left, which leaves the flat areas of a
// diagram as runs of zeros), the rows compressed with the web view's own
// zlib (CompressionStream), and the file put together at the end. It touches
// no page, so it runs in a worker as well as on the page's thread; the page
// only reads its surface back, a band of rows at a time.

export interface PngEncoder {
  /** Takes the next whole rows, 4 bytes a pixel (red, green, blue, alpha, not premultiplied). */
  add(rgba: Uint8Array | Uint8ClampedArray): Promise<void>;
  /** The PNG file. */
  finish(): Promise<Uint8Array>;
}

const SIGNATURE = [137, 80, 78, 71, 13, 10, 26, 10];
/** Bytes of compressed data per image data chunk. */
const CHUNK_BYTES = 1 << 20;
/** The filter that subtracts the pixel on the left. */
const FILTER_SUB = 1;

const CRC_TABLE = (() => {
  const table = new Uint32Array(256);
  for (let n = 0; n < 256; n++) {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    table[n] = c >>> 0;
  }
  return table;
})();

function crc32(parts: Uint8Array[]): number {
  let c = 0xffffffff;
  for (const bytes of parts) for (let i = 0; i < bytes.length; i++) c = CRC_TABLE[(c ^ bytes[i]) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

const u32 = (value: number) => new Uint8Array([value >>> 24, (value >>> 16) & 0xff, (value >>> 8) & 0xff, value & 0xff]);

/** A chunk: its length, type, data and the check of type and data. */
function chunk(type: string, data: Uint8Array): Uint8Array[] {
  const name = new Uint8Array([...type].map((c) => c.charCodeAt(0)));
  return [u32(data.length), name, data, u32(crc32([name, data]))];
}

function joined(parts: Uint8Array[]): Uint8Array {
  const out = new Uint8Array(parts.reduce((n, p) => n + p.length, 0));
  let at = 0;
  for (const p of parts) {
    out.set(p, at);
    at += p.length;
  }
  return out;
}

/** An encoder of an image of `width` by `height` pixels, 8-bit RGBA. */
export function pngEncoder(width: number, height: number): PngEncoder {
  const stream = new CompressionStream("deflate");
  const writer = stream.writable.getWriter();
  const compressed = new Response(stream.readable).arrayBuffer();
  const rowBytes = width * 4;
  let rows = 0;
  return {
    async add(rgba) {
      const n = Math.floor(rgba.length / rowBytes);
      const out = new Uint8Array(n * (rowBytes + 1));
      for (let r = 0; r < n; r++) {
        const from = r * rowBytes;
        const to = r * (rowBytes + 1);
        out[to] = FILTER_SUB;
        for (let i = 0; i < 4 && i < rowBytes; i++) out[to + 1 + i] = rgba[from + i];
        for (let i = 4; i < rowBytes; i++) out[to + 1 + i] = rgba[from + i] - rgba[from + i - 4];
      }
      rows += n;
      await writer.write(out);
    },
    async finish() {
      await writer.close();
      const data = new Uint8Array(await compressed);
      if (rows !== height) throw new Error(`the image has ${rows} rows of ${height}`);
      const header = joined([u32(width), u32(height), new Uint8Array([8, 6, 0, 0, 0])]);
      const parts: Uint8Array[] = [new Uint8Array(SIGNATURE), ...chunk("IHDR", header)];
      for (let at = 0; at < data.length || at === 0; at += CHUNK_BYTES) parts.push(...chunk("IDAT", data.subarray(at, at + CHUNK_BYTES)));
      parts.push(...chunk("IEND", new Uint8Array(0)));
      return joined(parts);
    },
  };
}
