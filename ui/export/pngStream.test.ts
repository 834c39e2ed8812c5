import { execFileSync } from "node:child_process";
import { inflateSync } from "node:zlib";
import { describe, expect, it } from "vitest";
import { readPngStream } from "./pngStream";

/** A PNG file of 3 by 2 pixels made by ImageMagick in the given form. */
const png = (...args: string[]) => new Uint8Array(execFileSync("convert", ["-size", "3x2", "gradient:red-blue", ...args]));

describe("readPngStream", () => {
  it.each([
    ["8-bit RGB", ["png24:-"], 2, 8, false, 2 * (1 + 3 * 3)],
    ["8-bit RGBA", ["-alpha", "set", "png32:-"], 6, 8, false, 2 * (1 + 3 * 4)],
    ["16-bit RGB", ["-depth", "16", "png48:-"], 2, 16, false, 2 * (1 + 3 * 6)],
    ["interlaced RGB", ["-interlace", "PNG", "png24:-"], 2, 8, true, null],
  ])("reads the header and joined image data of %s", (_name, args, colourType, bitDepth, interlaced, rowBytes) => {
    const read = readPngStream(png(...args));
    expect(read).toMatchObject({ width: 3, height: 2, colourType, bitDepth, interlaced });
    // The data is one zlib stream: the filtered scan lines.
    const rows = inflateSync(read!.data);
    if (rowBytes !== null) expect(rows.length).toBe(rowBytes);
  });

  it("joins image data split over several chunks", () => {
    const whole = readPngStream(png("png24:-"))!;
    const split = readPngStream(splitImageData(png("png24:-")))!;
    expect(split.data).toEqual(whole.data);
  });

  it.each([
    ["no signature", (b: Uint8Array) => b.subarray(8)],
    ["cut short", (b: Uint8Array) => b.subarray(0, b.length - 20)],
    ["no end", (b: Uint8Array) => b.subarray(0, b.length - 12)],
    ["empty", () => new Uint8Array(0)],
  ])("answers nothing for a file with %s", (_name, spoil) => {
    expect(readPngStream(spoil(png("png24:-")))).toBeNull();
  });
});

/** The same PNG with its image data chunk cut in two chunks (their checksums are not read). */
function splitImageData(bytes: Uint8Array): Uint8Array {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const out: number[] = [...bytes.subarray(0, 8)];
  for (let at = 8; at < bytes.length; ) {
    const length = view.getUint32(at);
    const type = String.fromCharCode(...bytes.subarray(at + 4, at + 8));
    const chunk = bytes.subarray(at, at + 12 + length);
    if (type === "IDAT" && length > 1) {
      const data = chunk.subarray(8, 8 + length);
      for (const part of [data.subarray(0, 1), data.subarray(1)]) {
        const n = part.length;
        out.push(n >>> 24, (n >>> 16) & 255, (n >>> 8) & 255, n & 255, ...bytes.subarray(at + 4, at + 8), ...part, 0, 0, 0, 0);
      }
    } else out.push(...chunk);
    at += 12 + length;
  }
  return new Uint8Array(out);
}
