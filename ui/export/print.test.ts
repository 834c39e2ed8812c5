// @vitest-environment jsdom
import { describe, expect, it } from "vitest";
import { mountPrintSheet, PRINT_SHEET_ID } from "./print";

const tall = `<svg xmlns="http://www.w3.org/2000/svg" width="100" height="300" viewBox="0 0 100 300">\n<rect x="0" y="0" width="100" height="300" />\n</svg>`;
const wide = `<svg xmlns="http://www.w3.org/2000/svg" width="300" height="100" viewBox="0 0 300 100">\n<rect x="0" y="0" width="300" height="100" />\n</svg>`;

/** The page's style sheets as markup, in order. */
const styles = () => [...document.querySelectorAll("style, link[rel~='stylesheet']")].map((e) => e.outerHTML);

describe("the print sheet", () => {
  it("is turned by its orientation alone: printing adds or changes no style sheet, which would restyle the whole editor", async () => {
    document.head.innerHTML = `<style>#root { color: red; }</style>`;
    const before = styles();
    for (const svg of [tall, wide, tall]) {
      const sheet = await mountPrintSheet(document, svg);
      expect(sheet.dataset.orientation).toBe(svg === tall ? "portrait" : "landscape");
      expect(styles()).toEqual(before);
    }
    expect(document.querySelectorAll(`#${PRINT_SHEET_ID}`)).toHaveLength(1);
  });
});
