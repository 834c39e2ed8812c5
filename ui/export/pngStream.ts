// The compressed image stream of a PNG file, read without decompressing it:
// the header's numbers and the image data chunks joined. The stream is the
// zlib stream of the filtered scan lines, which a PDF image can carry as it
// is (Flate with the PNG predictors).

export interface PngStream {
  width: number;
  height: number;
  bitDepth: number;
  /** 0 grey, 2 RGB, 3 palette, 4 grey and alpha, 6 RGBA. */
  colourType: number;
  interlaced: boolean;
  /** The image data chunks' contents, joined in order. */
  data: Uint8Array;
}

const SIGNATURE = [137, 80, 78, 71, 13, 10, 26, 10];

/** The header and image stream of a PNG file; nothing when the bytes are not a well-formed PNG. */
export function readPngStream(bytes: Uint8Array): PngStream | null {
  if (bytes.length < 8 || SIGNATURE.some((b, i) => bytes[i] !== b)) return null;
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const parts: Uint8Array[] = [];
  let header: Omit<PngStream, "data"> | null = null;
  let size = 0;
  for (let at = 8; at + 12 <= bytes.length; ) {
    const length = view.getUint32(at);
    const type = String.fromCharCode(bytes[at + 4], bytes[at + 5], bytes[at + 6], bytes[at + 7]);
    const start = at + 8;
    if (length > bytes.length - start - 4) return null;
    if (type === "IHDR") {
      if (length !== 13) return null;
      header = {
        width: view.getUint32(start),
        height: view.getUint32(start + 4),
        bitDepth: bytes[start + 8],
        colourType: bytes[start + 9],
        interlaced: bytes[start + 12] !== 0,
      };
    } else if (type === "IDAT") {
      parts.push(bytes.subarray(start, start + length));
      size += length;
    } else if (type === "IEND") {
      if (!header || parts.length === 0) return null;
      const data = new Uint8Array(size);
      let offset = 0;
      for (const p of parts) {
        data.set(p, offset);
        offset += p.length;
      }
      return { ...header, data };
    }
    at = start + length + 4;
  }
  return null;
}
