import { execFileSync } from "node:child_process";
import { describe, expect, it } from "vitest";
import { pngEncoder } from "./pngEncoder";

/** The image's pixels as ImageMagick reads the file: RGBA bytes, row by row. */
const decoded = (png: Uint8Array) => [...execFileSync("convert", ["png:-", "-depth", "8", "rgba:-"], { input: png })];

describe("pngEncoder", () => {
  const red = [255, 0, 0, 255];
  const seeThrough = [10, 20, 30, 0];
  const half = [1, 2, 3, 128];
  const white = [255, 255, 255, 255];

  it.each([
    ["one pixel", 1, [[red]]],
    ["rows in one band", 2, [[red, seeThrough, half, white]]],
    ["rows band after band, colours falling from left to right", 3, [[white, half, red], [red, white, seeThrough], [seeThrough, seeThrough, half]]],
  ])("writes %s as a PNG that reads back pixel for pixel", async (_name, width, bands) => {
    const encoder = pngEncoder(width, bands.flat().length / width);
    for (const band of bands) await encoder.add(new Uint8ClampedArray(band.flat()));
    const png = await encoder.finish();
    expect(decoded(png)).toEqual(bands.flat(2));
  });

  it("refuses to finish an image missing rows", async () => {
    const encoder = pngEncoder(1, 2);
    await encoder.add(new Uint8ClampedArray(red));
    await expect(encoder.finish()).rejects.toThrow();
  });
});
