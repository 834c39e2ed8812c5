import { inflateSync } from "node:zlib";
import { describe, expect, it } from "vitest";
import { pixelCompressor } from "./pixelCompressor";

/** RGBA bytes of pixels given as [r, g, b, a]. */
const rgba = (...pixels: number[][]) => new Uint8ClampedArray(pixels.flat());

describe("pixelCompressor", () => {
  const red = [255, 0, 0, 255];
  const seeThrough = [10, 20, 30, 0];
  const half = [1, 2, 3, 128];

  it.each([
    ["opaque pixels give no opacities", false, [[red, red], [red]], [255, 0, 0, 255, 0, 0, 255, 0, 0], null],
    ["transparency gives the opacities, band after band", false, [[red, seeThrough], [half]], [255, 0, 0, 10, 20, 30, 1, 2, 3], [255, 0, 128]],
    ["an opaque surface is not asked for its opacities", true, [[red, half]], [255, 0, 0, 1, 2, 3], null],
  ])("%s", async (_name, opaque, bands, colour, alpha) => {
    const compressor = pixelCompressor(opaque);
    for (const band of bands) await compressor.add(rgba(...band));
    const streams = await compressor.finish();
    expect([...inflateSync(streams.colour)]).toEqual(colour);
    expect(streams.alpha && [...inflateSync(streams.alpha)]).toEqual(alpha);
  });
});
