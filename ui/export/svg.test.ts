import { execFileSync } from "node:child_process";
import { describe, expect, it } from "vitest";
import { createConnector, createLayer, createPage, createShape } from "../model/document";
import type { Connector, DiagramObject, Page, Shape, ShapeKind } from "../model/document";
import { escapeXml } from "../model/geometry";
import { pageToSvg, shapeToSvg, svgFrame } from "./svg";

function pageWith(layers: { visible?: boolean; objects: DiagramObject[] }[], size = { width: 1600, height: 1100 }): Page {
  return {
    ...createPage(),
    ...size,
    layers: layers.map((l) => ({ ...createLayer(), visible: l.visible ?? true, objects: l.objects })),
  };
}

const shape = (kind: ShapeKind, x: number, y: number, w = 140, h = 64, text = "A"): Shape => ({
  ...createShape(kind, x, y, w, h, text),
  w,
  h,
});

/** The body lines between the svg start tag and the end tag. */
const body = (svg: string) => svg.split("\n").slice(2, -1);

/** The characters of each text element of an SVG document, read back by an XML parser. */
function textsReadBack(svg: string): string[] {
  const script = "import json, sys, xml.etree.ElementTree as E\nroot = E.fromstring(sys.stdin.buffer.read())\n" +
    "print(json.dumps([''.join(t.itertext()) for t in root.iter('{http://www.w3.org/2000/svg}text')]))";
  return JSON.parse(execFileSync("python3", ["-c", script], { input: svg, maxBuffer: 1 << 26 }).toString());
}

/** Fails with xmllint's own message when the text is not well-formed XML. */
function xmllint(text: string): void {
  execFileSync("xmllint", ["--noout", "-"], { input: text, stdio: ["pipe", "pipe", "pipe"] });
}

describe("the frame", () => {
  it.each([
    ["an empty page", [], {}, { x: 0, y: 0, w: 1600, h: 1100 }],
    ["an empty page, cropped", [], { cropToContent: true, padding: 40 }, { x: 0, y: 0, w: 1600, h: 1100 }],
    ["a shape beyond the page", [shape("rect", 1700, -50)], { padding: 32 }, { x: 0, y: -82, w: 1872, h: 1182 }],
    ["the default padding is 32", [shape("rect", 1700, -50)], {}, { x: 0, y: -82, w: 1872, h: 1182 }],
    ["an explicit padding of 0", [shape("rect", 1700, -50)], { padding: 0 }, { x: 0, y: -50, w: 1840, h: 1150 }],
    [
      "cropped to two shapes",
      [shape("rect", 100, 100), shape("rect", 500, 300)],
      { cropToContent: true, padding: 40 },
      { x: 60, y: 60, w: 620, h: 344 },
    ],
    ["shapes inside the page, not cropped", [shape("rect", 100, 100)], {}, { x: 0, y: 0, w: 1600, h: 1100 }],
  ])("%s", (_name, objects, options, frame) => {
    expect(svgFrame(pageWith([{ objects }]), options)).toEqual(frame);
  });

  it("ignores shapes on hidden layers", () => {
    const page = pageWith([{ objects: [shape("rect", 100, 100)] }, { visible: false, objects: [shape("rect", 3000, 3000)] }]);
    expect(svgFrame(page)).toEqual({ x: 0, y: 0, w: 1600, h: 1100 });
    expect(svgFrame(page, { cropToContent: true, padding: 0 })).toEqual({ x: 100, y: 100, w: 140, h: 64 });
  });
});

describe("pageToSvg", () => {
  it("writes an empty page as the declaration, the svg element and the background alone", () => {
    const page = pageWith([{ objects: [] }]);
    const expected = [
      '<?xml version="1.0" encoding="UTF-8"?>',
      '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 1600 1100" width="1600" height="1100">',
      '<rect x="0" y="0" width="1600" height="1100" fill="#f7f4ee" />',
      "</svg>",
    ].join("\n");
    expect(pageToSvg(page)).toBe(expected);
    expect(pageToSvg(page, { cropToContent: true })).toBe(expected);
  });

  it("draws the frame's numbers and skips connectors whose end is hidden or gone", () => {
    const a = shape("rect", 0, 0, 100, 50);
    const b = shape("rect", 300, 0, 100, 50);
    const hidden = shape("rect", 0, 300, 100, 50);
    const page = pageWith([
      { objects: [a, b, createConnector(a.id, hidden.id), createConnector(a.id, "gone"), createConnector(a.id, b.id, "straight")] },
      { visible: false, objects: [hidden] },
    ]);
    const lines = body(pageToSvg(page, { cropToContent: true, padding: 10 }));
    expect(lines[0]).toBe('<rect x="-10" y="-10" width="420" height="70" fill="#f7f4ee" />');
    expect(lines[1]).toBe(
      '<path d="M 100 25 L 300 25" fill="none" stroke="#16397a" stroke-width="1.75" stroke-linecap="round" stroke-linejoin="round" />',
    );
    // The end arrowhead's back corners lie near (290.79, 21.11) and (290.79, 28.89).
    const head = lines[2].match(/^<path d="M 300 25 L ([\d.]+) ([\d.]+) L ([\d.]+) ([\d.]+) Z" fill="#16397a" stroke="none" \/>$/);
    expect(head?.slice(1).map((n) => Math.round(Number(n) * 100) / 100)).toEqual([290.79, 28.89, 290.79, 21.11]);
    expect(lines).toHaveLength(5);
    expect(lines.slice(3).every((l) => l.startsWith("<g "))).toBe(true);
    expect(pageToSvg(page)).not.toContain(hidden.id);
  });

  it("draws the line, then the end arrowhead, then the start arrowhead, then the label", () => {
    const a = shape("rect", 0, 0, 100, 50);
    const b = shape("rect", 300, 0, 100, 50);
    const c: Connector = { ...createConnector(a.id, b.id, "elbow"), startArrow: "arrow", endArrow: "arrow", label: " go " };
    const lines = body(pageToSvg(pageWith([{ objects: [a, b, c] }])));
    expect(lines[1]).toMatch(/^<path d="M 100 25 L 124 25 L 200 25 L 276 25 L 300 25" fill="none"/);
    expect(lines[2]).toMatch(/^<path d="M 300 25 L 290\.7\d* 2\d\.\d+ L 290\.7\d* 2\d\.\d+ Z" fill="#16397a" stroke="none" \/>$/);
    expect(lines[3]).toMatch(/^<path d="M 100 25 L 109\.2\d* 2\d\.\d+ L 109\.2\d* 2\d\.\d+ Z" fill="#16397a" stroke="none" \/>$/);
    expect(lines[4]).toBe(
      '<text x="200" y="25" text-anchor="middle" dominant-baseline="middle" ' +
        'font-family="system-ui, &apos;Segoe UI&apos;, sans-serif" font-size="12" fill="#12233f"> go </text>',
    );
  });

  it.each([
    ["blanks only", "   ", false],
    ["a line feed only", "\n", false],
    ["a word", "x", true],
  ])("gives a connector label of %s a text element: %s", (_name, label, drawn) => {
    const a = shape("rect", 0, 0, 100, 50);
    const b = shape("rect", 300, 0, 100, 50);
    const svg = pageToSvg(pageWith([{ objects: [a, b, { ...createConnector(a.id, b.id), label }] }]));
    expect(body(svg).some((l) => l.startsWith("<text"))).toBe(drawn);
  });

  it("draws a curve as one quadratic and every connector below every shape, whatever the layers", () => {
    const a = shape("rect", 0, 0, 100, 50);
    const d = shape("rect", 300, 200, 100, 50);
    const page = pageWith([{ objects: [a, d] }, { objects: [{ ...createConnector(a.id, d.id, "curve"), endArrow: "none" }] }]);
    const lines = body(pageToSvg(page));
    expect(lines[1]).toMatch(/^<path d="M 50 50 Q 200 161 350 200" fill="none"/);
    expect(lines.slice(2).map((l) => l.slice(0, 3))).toEqual(["<g ", "<g "]);
  });

  it("is well-formed XML whatever the texts hold", () => {
    const hostile = [
      "a<b & \"c\" 'd' ]]> </svg>",
      "<!-- --> <![CDATA[ x ]]> <?pi?> &amp; &#0;",
      "\u0000\u0001\u0008\u000b\u000c\u001f tab\tline\nreturn\r",
      "\ud800 lone \udfff surrogates \ufffe\uffff",
      "Ελληνικά Русский 中文 العربية עברית 😀 👩‍👩‍👧",
    ];
    const objects: DiagramObject[] = [];
    hostile.forEach((text, i) => {
      const s = shape(i % 2 ? "note" : "text", i * 200, 0, 140, 64, text);
      s.style = { ...s.style, fill: text, stroke: text, color: text, fontFamily: text };
      objects.push(s);
      if (i > 0) objects.push({ ...createConnector(objects[0].id, s.id), label: text, style: { ...createConnector("", "").style, stroke: text, color: text, fontFamily: text } });
    });
    const page = { ...pageWith([{ objects }]), background: hostile[0] };
    for (const options of [{}, { cropToContent: true, padding: 40 }]) xmllint(pageToSvg(page, options));
  });

  it("writes a long word and a long label in runs of tspans, which a browser lays out in time that grows with their length alone", () => {
    const word = "abcdefghij&<".repeat(20_000);
    const a = { ...shape("rect", 0, 0, 140, 64), text: word };
    const b = shape("rect", 300, 0, 140, 64, "short");
    const c: Connector = { ...createConnector(a.id, b.id), label: word };
    const svg = pageToSvg(pageWith([{ objects: [a, b, c] }]));
    const texts = [...svg.matchAll(/<text [^>]*>(.*?)<\/text>/g)].map((m) => m[1]);
    expect(texts).toHaveLength(3);
    const [label, long, short] = texts;
    expect(short).toBe("short");
    for (const content of [label, long]) {
      const runs = [...content.matchAll(/<tspan>(.*?)<\/tspan>/g)].map((m) => m[1]);
      expect(runs.join("")).toBe(escapeXml(word));
      expect(runs.length).toBeGreaterThan(1000);
      expect(Math.max(...runs.map((r) => r.length))).toBeLessThan(200);
    }
    xmllint(svg);
  });

  it.each([
    ["whole up to 1,000 characters", 1000, false],
    ["in runs past 1,000 characters", 1001, true],
  ])("writes a label and a shape's line %s", (_name, n, inRuns) => {
    // Short words with kerning pairs and ligatures ("AV", "ffi") and characters to escape.
    const text = "AVAToffice <fiord> & WAVE ".repeat(Math.ceil(n / 26)).slice(0, n);
    // A shape wide enough for the whole text on one line.
    const a = { ...shape("rect", 0, 0, 100_000, 64), text };
    const b = shape("rect", 0, 200);
    const c: Connector = { ...createConnector(a.id, b.id), label: text };
    const texts = [...pageToSvg(pageWith([{ objects: [a, b, c] }])).matchAll(/<text [^>]*>(.*?)<\/text>/g)].map((m) => m[1]);
    expect(texts).toHaveLength(3);
    for (const content of [texts[0], texts[1]]) {
      if (!inRuns) {
        // As the writer wrote every line before any was written in runs: the escaped text alone.
        expect(content).toBe(escapeXml(text));
        continue;
      }
      const runs = [...content.matchAll(/<tspan>(.*?)<\/tspan>/g)].map((m) => m[1]);
      expect(runs.join("")).toBe(escapeXml(text));
      expect(runs.length).toBeGreaterThan(1);
      expect(runs.slice(0, -1).every((r) => r.endsWith(" "))).toBe(true);
    }
  });

  const THUMB = "\u{1f44d}";
  const ZWJ = "\u200d";
  it.each([
    ["an emoji joined to 400 more", THUMB + (ZWJ + THUMB).repeat(400)],
    ["a letter with 600 variation selectors", "a" + "\u{e0100}".repeat(600)],
    ["a letter with 3,000 variation selectors", "a" + "\u{e0100}".repeat(3000)],
    ["a letter with 3,000 combining marks", "a" + "\u0301".repeat(3000)],
    ["emoji with skin tones", "\u{1f44d}\u{1f3fd}".repeat(700)],
    ["flags", "\u{1f1eb}\u{1f1f7}\u{1f1e9}\u{1f1ea}".repeat(300)],
    ["Devanagari conjuncts", ("\u0915\u094d\u0937\u093f " + "\u0915\u094d".repeat(30) + "\u0915 ").repeat(20) + "\u0915"],
    ["words after a long joined sequence", THUMB + (ZWJ + THUMB).repeat(100) + " and words".repeat(150)],
  ])("keeps every character of %s, in order", (_name, text) => {
    const a = { ...shape("rect", 0, 0, 1e7, 64), text };
    const b = shape("rect", 0, 200);
    const c: Connector = { ...createConnector(a.id, b.id), label: text };
    const svg = pageToSvg(pageWith([{ objects: [a, b, c] }]));
    expect(textsReadBack(svg)).toEqual([text, text, "A"]);
  });

  it("is well-formed for huge, tiny and negative coordinates", () => {
    const objects = [shape("rect", 1e300, -1e300, 1e300, 1e-7), shape("ellipse", -0, 5e-324, 2.5e21, 0)];
    const a = objects[0];
    const b = objects[1];
    const page = pageWith([{ objects: [...objects, createConnector(a.id, b.id, "curve")] }]);
    const svg = pageToSvg(page);
    xmllint(svg);
    expect(svg).toContain("1.25e+21");
    expect(svg).not.toMatch(/NaN|Infinity/);
  });
});

describe("shapeToSvg", () => {
  it("writes a rectangle's group on one line", () => {
    const s = shape("rect", 10, 20, 140, 64, "a<b");
    expect(shapeToSvg(s)).toBe(
      '<g transform="translate(10 20) rotate(0 70 32)">' +
        '<path d="M 0 0 H 140 V 64 H 0 Z" fill="#eef3fb" stroke="#16397a" stroke-width="1.75" />' +
        '<text x="70" y="32" text-anchor="middle" dominant-baseline="middle" ' +
        'font-family="system-ui, &apos;Segoe UI&apos;, sans-serif" font-size="13" font-weight="500" font-style="normal" fill="#12233f">a&lt;b</text>' +
        "</g>",
    );
  });

  it("places wrapped lines 1.25 font sizes apart about the middle", () => {
    const s = shape("rect", 0, 0, 140, 64, "Hello wonderful world of diagrams");
    const ys = [...shapeToSvg(s).matchAll(/<text x="70" y="([^"]+)"/g)].map((m) => m[1]);
    expect(ys).toEqual(["15.75", "32", "48.25"]);
  });

  it.each([
    ["left", 'x="10" y="32" text-anchor="start"'],
    ["right", 'x="130" y="32" text-anchor="end"'],
    ["center", 'x="70" y="32" text-anchor="middle"'],
  ] as const)("anchors text aligned %s", (align, attrs) => {
    const s = shape("rect", 0, 0, 140, 64, "x");
    s.style.align = align;
    expect(shapeToSvg(s)).toContain(`<text ${attrs}`);
  });

  it("gives a text shape no fill or stroke but draws its lines in its colour", () => {
    const s = shape("text", 0, 0, 140, 64, "x");
    s.style.color = "#ff0000";
    const svg = shapeToSvg(s);
    expect(svg).toContain('fill="none" stroke="none" stroke-width="1.75" />');
    expect(svg).toContain('fill="#ff0000">x</text>');
  });

  it("draws a note's fold over its outline, before its text", () => {
    const s = shape("note", 0, 0, 120, 120, "n");
    expect(shapeToSvg(s)).toMatch(
      /Z" fill="#eef3fb" stroke="#16397a" stroke-width="1.75" \/><path d="M 102 0 L 120 18 H 102 Z" fill="#f3e2b0" stroke="#16397a" stroke-width="1.75" \/><text /,
    );
  });

  it("writes empty lines as empty text elements and the rotation about the box centre", () => {
    const s = { ...shape("rect", 0, 0, 100, 50, "a\n\nb"), rotation: 30 };
    const svg = shapeToSvg(s);
    expect(svg.startsWith('<g transform="translate(0 0) rotate(30 50 25)">')).toBe(true);
    expect(svg.match(/<text [^>]*><\/text>/g)).toHaveLength(1);
    expect(svg.match(/<text /g)).toHaveLength(3);
  });
});

describe("negative line widths and font sizes, as a file made elsewhere may hold them", () => {
  const a = shape("note", 0, 0, 140, 120, "Hello wonderful world of diagrams");
  const b = shape("rect", 300, 0, 100, 50);
  const line: Connector = { ...createConnector(a.id, b.id, "straight"), label: "go" };
  const styled = <T extends Shape | Connector>(o: T, strokeWidth: number, fontSize: number): T => ({ ...o, style: { ...o.style, strokeWidth, fontSize } });

  it.each([
    ["a negative line width draws no line", -2, 13, 0, 13, 13],
    ["a negative font size draws the default size", 1.75, -5, 1.75, 13, 12],
    ["both", -0.25, -48, 0, 13, 12],
  ])("%s", (_name, width, size, drawnWidth, shapeSize, labelSize) => {
    const page = pageWith([{ objects: [styled(a, width, size), b, styled(line, width, size)] }]);
    const expected = pageWith([{ objects: [styled(a, drawnWidth, shapeSize), b, styled(line, drawnWidth, labelSize)] }]);
    const svg = pageToSvg(page);
    expect(svg).not.toMatch(/(stroke-width|font-size)="-/);
    expect(svg).toBe(pageToSvg(expected));
  });
});
