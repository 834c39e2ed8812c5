import { describe, expect, it } from "vitest";
import { createDocument, createShape, replaceObjects } from "../model/document";
import { exportBytes, failureText, suggestedExportName } from "./flows";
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

describe("failureText", () => {
  it.each([
    ["an error's own message", new Error("Could not make a PNG."), "Could not make a PNG."],
    ["a plain text from the shell", "Could not write /x: Permission denied", "Could not export."],
    ["an error without a message", new Error(""), "Could not export."],
    ["nothing", undefined, "Could not export."],
  ])("shows %s", (_name, error, text) => {
    expect(failureText(error, "Could not export.")).toBe(text);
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
