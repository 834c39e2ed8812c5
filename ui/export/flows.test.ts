import { describe, expect, it } from "vitest";
import { createDocument, createShape, replaceObjects } from "../model/document";
import { EXPORT_FAILED, exportBytes, failureText, PRINT_FAILED, PRINT_TOO_LARGE, suggestedExportName, tooLargeText } from "./flows";
import type { ExportFormat } from "./flows";
import { pageToSvg } from "./svg";

describe("suggestedExportName", () => {
  it.each<[string, ExportFormat, string]>([
    ["Untitled.tqorvane", "png", "Untitled.png"],
    ["Plan.TQORVANE", "svg", "Plan.svg"],
    ["notes.json", "svg", "notes.json.svg"],
    [".tqorvane", "png", "Diagram.png"],
    ["", "pdf", "Diagram.pdf"],
    ["a.tqorvane.tqorvane", "pdf", "a.tqorvane.pdf"],
    ["Übersicht – 図.tqorvane", "png", "Übersicht – 図.png"],
  ])("%s as %s suggests %s", (fileName, format, name) => {
    expect(suggestedExportName(fileName, format)).toBe(name);
  });
});

/** The error the engine raises for a piece of work, caught. */
function raised(work: () => unknown): unknown {
  try {
    work();
  } catch (e) {
    return e;
  }
  throw new Error("the work did not fail");
}

describe("failureText", () => {
  // A text past the engine's length bound, as an SVG of many very long lines makes.
  const tooLongText = raised(() => "<text>&amp;</text>".repeat(2 ** 28));
  const engineWords = raised(() => (JSON.parse("null") as { page: string }).page.length);
  it.each([
    ["an export's own sentence", new Error("Could not make a PNG."), "svg", "Could not make a PNG."],
    ["a text too long for the engine, in SVG", tooLongText, "svg", "Could not export the diagram: it is too large for SVG."],
    ["a text too long for the engine, in PDF", tooLongText, "pdf", "Could not export the diagram: it is too large for PDF."],
    ["the engine's words", engineWords, "png", "Could not export."],
    ["a plain text from the shell", "Could not write /x: Permission denied", "png", "Could not export."],
    ["an error without a message", new Error(""), "png", "Could not export."],
    ["nothing", undefined, "png", "Could not export."],
  ])("shows %s as a sentence naming what failed", (_name, error, format, text) => {
    expect(failureText(error, EXPORT_FAILED, tooLargeText(format as ExportFormat))).toBe(text);
  });

  it("says a printout too large for the engine is too large", () => {
    expect(failureText(tooLongText, PRINT_FAILED, PRINT_TOO_LARGE)).toBe("Could not print the diagram: it is too large.");
  });
});

describe("exportBytes", () => {
  it("writes the page's uncropped SVG with a padding of 32 as UTF-8", async () => {
    const doc = createDocument();
    const page = replaceObjects(doc.pages[0], []);
    const shape = createShape("rect", 1700, -50, 140, 64, "Grüße 中文 <ok>");
    const withShape = { ...page, layers: [{ ...page.layers[0], objects: [shape] }] };
    const bytes = await exportBytes("svg", { document: doc, page: withShape, fileName: "x.tqorvane" });
    const text = new TextDecoder("utf-8", { fatal: true }).decode(bytes);
    expect(text).toBe(pageToSvg(withShape));
    expect(text).toContain('viewBox="0 -82 1872 1182"');
    expect(text).toContain("Grüße 中文 &lt;ok&gt;");
  });
});
