import { describe, expect, it } from "vitest";
import { pixelSize, surfaceFits, svgSize } from "./raster";
import { inlineSvg, printOrientation } from "./print";

describe("the raster size", () => {
  it.each([
    [1600, 1100, 3200, 2200],
    [100.3, 50, 201, 100],
    [0, 0, 1, 1],
    [0.2, 1e-7, 1, 1],
  ])("of %s by %s units is %s by %s pixels", (w, h, pw, ph) => {
    expect(pixelSize(w, h)).toEqual({ width: pw, height: ph });
  });

  it.each([
    [1, 1, true],
    [16384, 16384, true],
    [32767, 8192, true],
    [16385, 16384, false],
    [32768, 1, false],
    [Infinity, 1, false],
    [2 ** 32 + 10, 1, false],
  ])("a surface of %s by %s fits: %s", (w, h, fits) => {
    expect(surfaceFits(w, h)).toBe(fits);
  });

  it.each([
    ['<svg xmlns="x" viewBox="0 0 1 1" width="100.3" height="50">', { w: 100.3, h: 50 }],
    ["<?xml?>\n<SVG height='2e+300' width='1e-7'>", { w: 1e-7, h: 2e300 }],
    ['<svg data-x=">" width="10px" height=" 20 ">', { w: 10, h: 20 }],
    ['<svg stroke-width="3" viewBox="0 0 5 5">', null],
    ['<svg width="auto" height="5">', null],
    ["<rect width='5' height='5'/>", null],
  ])("is read from the svg tag of %s", (svg, size) => {
    expect(svgSize(svg)).toEqual(size);
  });
});

describe("the print layout", () => {
  it.each([
    ['<svg viewBox="0 0 100 200">', "portrait"],
    ['<svg viewBox="0 0 200 100">', "landscape"],
    ['<svg viewBox="0 0 100 100">', "landscape"],
    ["<svg VIEWBOX=' -5,-5 , 10\t40 '>", "portrait"],
    ['<svg viewBox="0 0 100">', "landscape"],
    ['<svg viewBox="0 0 x 200">', "landscape"],
    ["<svg>", "landscape"],
    ['<svg viewBox="0 0 1 2"><svg viewBox="0 0 2 1">', "portrait"],
  ])("of %s is %s", (svg, orientation) => {
    expect(printOrientation(svg)).toBe(orientation);
  });

  it("prepares the SVG for inline use", () => {
    const svg =
      ' \n<?xml version="1.0" encoding="UTF-8"?>\n<svg xmlns="http://www.w3.org/2000/svg" viewBox="60 60 620 344" width="620" HEIGHT="344" ' +
      'preserveAspectRatio="none"  >\n<rect stroke-width="2" width="5" height="6" />\n</svg>';
    expect(inlineSvg(svg)).toBe(
      '<svg xmlns="http://www.w3.org/2000/svg" viewBox="60 60 620 344" preserveAspectRatio="xMidYMid meet" role="img" aria-label="Diagram">\n' +
        '<rect stroke-width="2" width="5" height="6" />\n</svg>',
    );
  });
});
