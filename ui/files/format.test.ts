import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { deflateSync, inflateSync, zipSync, strToU8, type Zippable } from "fflate";
import { describe, expect, it, vi } from "vitest";
import {
  createConnector,
  createDocument,
  createLayer,
  createPage,
  createShape,
  type Connector,
  type DiagramDocument,
  type Shape,
} from "../model/document";
import {
  DOCUMENT_MIMETYPE,
  DOCUMENT_TOO_LARGE,
  DOCUMENT_TOO_LARGE_TO_SAVE,
  FILE_TOO_LARGE_TO_SAVE,
  MAX_DOCUMENT_JSON_BYTES,
  MAX_FILE_BYTES,
  NOT_A_DIAGRAM,
  documentJsonText,
  loadDocumentBytes,
  looksLikeZip,
  parseDocumentText,
  saveDocumentBytes,
  stampDocument,
} from "./format";
import {
  JSON_STRUCTURE_BOUNDS,
  MAX_DOCUMENT_VALUES,
  TEXT_TOO_LONG,
  TOO_MANY_LAYERS,
  TOO_MANY_OBJECTS,
  TOO_MANY_PAGES,
  TOO_MANY_RECORDS,
  TOO_MANY_VALUES,
  tooLargeToSave,
} from "./documentLimits";
import { jsonStructureExcess } from "./jsonStructure";

const enc = new TextEncoder();
const bytesOf = (text: string) => enc.encode(text);
const load = (text: string) => loadDocumentBytes(bytesOf(text));

/** An archive built directly, for containers the writer never makes. */
function archive(entries: Record<string, string | Uint8Array>): Uint8Array {
  const files: Zippable = {};
  for (const [name, content] of Object.entries(entries)) {
    files[name] = typeof content === "string" ? strToU8(content) : content;
  }
  return zipSync(files);
}

/** A one-entry archive with the given method, data and declared uncompressed size (CRC left 0). */
function handZip(name: string, method: number, data: Uint8Array, declaredSize: number): Uint8Array {
  const nameBytes = strToU8(name);
  const out = new Uint8Array(30 + nameBytes.length + data.length + 46 + nameBytes.length + 22);
  const view = new DataView(out.buffer);
  view.setUint32(0, 0x04034b50, true);
  view.setUint16(4, 20, true);
  view.setUint16(8, method, true);
  view.setUint32(18, data.length, true);
  view.setUint32(22, declaredSize, true);
  view.setUint16(26, nameBytes.length, true);
  out.set(nameBytes, 30);
  out.set(data, 30 + nameBytes.length);
  const cd = 30 + nameBytes.length + data.length;
  view.setUint32(cd, 0x02014b50, true);
  view.setUint16(cd + 4, 20, true);
  view.setUint16(cd + 6, 20, true);
  view.setUint16(cd + 10, method, true);
  view.setUint32(cd + 20, data.length, true);
  view.setUint32(cd + 24, declaredSize, true);
  view.setUint16(cd + 28, nameBytes.length, true);
  out.set(nameBytes, cd + 46);
  const end = cd + 46 + nameBytes.length;
  view.setUint32(end, 0x06054b50, true);
  view.setUint16(end + 8, 1, true);
  view.setUint16(end + 10, 1, true);
  view.setUint32(end + 12, end - cd, true);
  view.setUint32(end + 16, cd, true);
  return out;
}

/** A document whose every field is set, and set away from its default. */
function fullDocument(): DiagramDocument {
  const first = createPage("First");
  const second = createPage("  Second  ");
  const a: Shape = {
    ...createShape("round-rect", -12.5, 0.1 + 0.2, 200, 80, "Line one\nLine \"two\" \\ / é 😀 \u0001\u001f"),
    rotation: 15,
    style: {
      fill: "#ffffff",
      stroke: "#000000",
      strokeWidth: 3,
      fontFamily: "Georgia, serif",
      fontSize: 18,
      fontWeight: 700,
      fontStyle: "italic",
      color: "#ff0000",
      align: "left",
    },
    groupId: "g_1abc",
  };
  const b: Shape = { ...createShape("cloud", 1e-7, 2.5e21), groupId: "" };
  const t: Shape = { ...createShape("text", 5, 5, 4000, 3000, " "), style: { ...createShape("text", 0, 0).style, align: "right" } };
  const ab: Connector = {
    ...createConnector(a.id, b.id, "curve", "n", "w"),
    startArrow: "arrow",
    endArrow: "none",
    label: "yes",
    style: { stroke: "#00ff00", strokeWidth: 0.5, fontFamily: "monospace", fontSize: 9, color: "#0000ff" },
  };
  const dangling = createConnector("", "missing", "straight", "s", "e");
  const hidden = { ...createLayer("Hidden"), visible: false, locked: true, objects: [t, dangling] };
  return {
    format: "tqorvane",
    version: 1,
    appVersion: "0.0.9",
    pages: [
      {
        ...first,
        width: 800,
        height: -1,
        background: "",
        grid: { size: 8, visible: false, snap: false },
        guides: false,
        layers: [{ ...first.layers[0], objects: [a, b, ab] }, hidden],
      },
      second,
    ],
    currentPageId: second.id,
  };
}

describe("writer", () => {
  it("stampDocument sets the three stamped fields and shares the rest", () => {
    const doc = { ...createDocument(), format: "old", version: 7, appVersion: "0.0.1" };
    const stamped = stampDocument(doc);
    expect(stamped).toMatchObject({ format: "tqorvane", version: 1, appVersion: "0.1.4" });
    expect(stamped.pages).toBe(doc.pages);
    expect(doc.appVersion).toBe("0.0.1");
    expect(Object.keys(stamped)).toEqual(["format", "version", "appVersion", "pages", "currentPageId"]);
  });

  it("writes the JSON layout: two-space indent, short escapes, characters as themselves", () => {
    const doc = createDocument();
    const shape = { ...createShape("rect", Number.NaN, Infinity, 140, 64, 'a"\\/\b\t\n\f\r\u0001é😀\ud800'), id: "s" };
    const page = { ...doc.pages[0], id: "p", layers: [{ ...doc.pages[0].layers[0], id: "l", objects: [shape] }, { ...createLayer(), id: "m" }] };
    const text = documentJsonText({ ...doc, pages: [page], currentPageId: "p" });
    expect(text).toContain('\n      "layers": [\n        {\n          "id": "l",');
    expect(text).toContain('"text": "a\\"\\\\/\\b\\t\\n\\f\\r\\u0001é😀\\ud800",');
    expect(text).toContain('"x": null,\n');
    expect(text).toContain('"y": null,\n');
    expect(text).toContain('"objects": []\n');
    expect(text.endsWith("}")).toBe(true);
    expect(text).not.toContain("groupId");
  });

  it("builds a two-entry archive with fixed header fields", async () => {
    const doc = fullDocument();
    const before = Date.now();
    const bytes = await saveDocumentBytes(doc);
    const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
    const u16 = (at: number) => view.getUint16(at, true);
    const u32 = (at: number) => view.getUint32(at, true);
    const ascii = (at: number, n: number) => String.fromCharCode(...bytes.subarray(at, at + n));

    const expected = [
      { name: "document.json", content: documentJsonText(stampDocument(doc)) },
      { name: "mimetype", content: "application/vnd.tqorvane.diagram" },
    ];
    // Local headers, each followed by its data.
    let at = 0;
    const locals: { offset: number; crc: number; csize: number; usize: number; time: number; date: number }[] = [];
    for (const entry of expected) {
      expect(u32(at)).toBe(0x04034b50);
      expect(u16(at + 6)).toBe(0); // no flags: no descriptor, no UTF-8 name, no encryption
      expect(u16(at + 8)).toBe(8); // Deflate
      const [time, date, crc, csize, usize] = [u16(at + 10), u16(at + 12), u32(at + 14), u32(at + 18), u32(at + 22)];
      expect(u16(at + 28)).toBe(0); // no extra field
      const nameLength = u16(at + 26);
      expect(ascii(at + 30, nameLength)).toBe(entry.name);
      const data = bytes.subarray(at + 30 + nameLength, at + 30 + nameLength + csize);
      const raw = inflateSync(data);
      expect(new TextDecoder().decode(raw)).toBe(entry.content);
      expect(usize).toBe(raw.length);
      expect(crc).toBe(crc32(raw));
      locals.push({ offset: at, crc, csize, usize, time, date });
      at += 30 + nameLength + csize;
    }
    // Central directory.
    const cdStart = at;
    expected.forEach((entry, i) => {
      expect(u32(at)).toBe(0x02014b50);
      expect(u16(at + 8)).toBe(0);
      expect(u16(at + 10)).toBe(8);
      expect([u16(at + 12), u16(at + 14), u32(at + 16), u32(at + 20), u32(at + 24)]).toEqual([
        locals[i].time, locals[i].date, locals[i].crc, locals[i].csize, locals[i].usize,
      ]);
      const [nameLength, extraLength, commentLength] = [u16(at + 28), u16(at + 30), u16(at + 32)];
      expect([extraLength, commentLength]).toEqual([0, 0]);
      expect(u32(at + 42)).toBe(locals[i].offset);
      expect(ascii(at + 46, nameLength)).toBe(entry.name);
      at += 46 + nameLength;
    });
    // End of central directory, no archive comment, nothing after it.
    expect(u32(at)).toBe(0x06054b50);
    expect([u16(at + 8), u16(at + 10), u32(at + 12), u32(at + 16), u16(at + 20)]).toEqual([2, 2, at - cdStart, cdStart, 0]);
    expect(at + 22).toBe(bytes.length);
    // The moment of saving, as a local DOS date and time (two-second steps).
    const { time, date } = locals[0];
    const saved = new Date((date >> 9) + 1980, ((date >> 5) & 15) - 1, date & 31, time >> 11, (time >> 5) & 63, (time & 31) * 2);
    expect(saved.getTime()).toBeGreaterThanOrEqual(before - 2000 - (before % 1000));
    expect(saved.getTime()).toBeLessThanOrEqual(Date.now());
  });

  it.each([
    ["1970", new Date(1970, 0, 1, 12, 0, 0), new Date(1980, 0, 1, 0, 0, 0)],
    ["2150", new Date(2150, 5, 1, 12, 0, 0), new Date(2099, 11, 31, 23, 59, 58)],
  ])("saves with a clock set to %s, stamping the nearest time an entry can hold", async (_name, now, stamped) => {
    vi.useFakeTimers({ now, toFake: ["Date"] });
    try {
      const bytes = await saveDocumentBytes(createDocument());
      const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
      const [time, date] = [view.getUint16(10, true), view.getUint16(12, true)];
      const saved = new Date((date >> 9) + 1980, ((date >> 5) & 15) - 1, date & 31, time >> 11, (time >> 5) & 63, (time & 31) * 2);
      expect(saved).toEqual(stamped);
      expect((await loadDocumentBytes(bytes)).pages).toHaveLength(1);
    } finally {
      vi.useRealTimers();
    }
  });

  it("passes unzip -t", async (context) => {
    try {
      execFileSync("unzip", ["-v"], { stdio: "ignore" });
    } catch {
      context.skip();
    }
    const dir = mkdtempSync(join(tmpdir(), "orvane-format-"));
    try {
      const file = join(dir, "full.tqorvane");
      writeFileSync(file, await saveDocumentBytes(fullDocument()));
      const out = execFileSync("unzip", ["-t", file], { encoding: "utf8" });
      expect(out).toMatch(/testing: document\.json\s+OK/);
      expect(out).toMatch(/testing: mimetype\s+OK/);
      expect(out).toContain("No errors detected");
    } finally {
      rmSync(dir, { recursive: true, force: true });
    }
  });
});

describe("round trip", () => {
  it("gives back every field in order, stamped with the current version", async () => {
    const doc = fullDocument();
    const snapshot = JSON.stringify(doc);
    const loaded = await loadDocumentBytes(await saveDocumentBytes(doc));
    expect(JSON.stringify(doc)).toBe(snapshot);
    expect(loaded.appVersion).toBe("0.1.4");
    expect(JSON.stringify(loaded)).toBe(JSON.stringify(stampDocument(doc)));
    expect(loaded).toEqual(stampDocument(doc));
    expect(loaded.currentPageId).toBe(doc.pages[1].id);
  });

  it("reads plain JSON text exactly like the same text in an archive", async () => {
    const text = documentJsonText(fullDocument());
    const plain = await load(text);
    const zipped = await loadDocumentBytes(archive({ "document.json": text }));
    expect(JSON.stringify(plain)).toBe(JSON.stringify(zipped));
    expect(plain.appVersion).toBe("0.0.9");
  });

  it("writes a non-finite number as null, read back as the default", async () => {
    const doc = createDocument();
    const shape = { ...createShape("rect", Number.NaN, 5), w: Infinity, rotation: -Infinity };
    const page = { ...doc.pages[0], width: Number.NaN, layers: [{ ...doc.pages[0].layers[0], objects: [shape] }] };
    const loaded = await loadDocumentBytes(await saveDocumentBytes({ ...doc, pages: [page] }));
    expect(loaded.pages[0].width).toBe(1600);
    expect(loaded.pages[0].layers[0].objects[0]).toMatchObject({ x: 40, y: 5, w: 140, rotation: 0 });
  });
});

describe("reader", () => {
  const shapeJson = (fields: string) => `{"pages":[{"layers":[{"objects":[{${fields}}]}]}]}`;
  const firstObject = (doc: DiagramDocument) => doc.pages[0].layers[0].objects[0];

  it.each([
    ["empty object", "{}"],
    ["empty array", "[]"],
    ["format empty text", '{"format":""}'],
    ["format null", '{"format":null}'],
    ["format 0", '{"format":0}'],
    ["format false", '{"format":false}'],
    ["byte-order mark before plain text", "\ufeff{}"],
    ["arrays nested 64 deep", "[".repeat(64) + "]".repeat(64)],
    ["a page that is an array nested 63 deep", `{"pages":[${"[".repeat(62)}${"]".repeat(62)}]}`],
  ])("loads the default document: %s", async (_name, text) => {
    const doc = await load(text);
    expect(doc.pages).toHaveLength(1);
    const page = doc.pages[0];
    expect(page).toMatchObject({ name: "Page 1", width: 1600, height: 1100, background: "#f7f4ee", guides: true });
    expect(page.layers).toEqual([{ id: page.layers[0].id, name: "Layer 1", visible: true, locked: false, objects: [] }]);
    expect(doc).toMatchObject({ format: "tqorvane", version: 1, appVersion: "0.1.4", currentPageId: page.id });
    expect(page.id).toMatch(/^p_/);
    expect(page.layers[0].id).toMatch(/^l_/);
  });

  it.each([
    ["format of another text", '{"format":"drawio"}'],
    ["format of another case", '{"format":"TQORVANE"}'],
    ["format a number", '{"format":2}'],
    ["format true", '{"format":true}'],
    ["null", "null"],
    ["a number", "42"],
    ["a text", '"tqorvane"'],
    ["not JSON", "{pages:"],
    ["empty file", ""],
    ["PK and a line feed (3 bytes: read as text)", "PK\n"],
    ["byte-order mark twice", "\ufeff\ufeff{}"],
  ])("refuses: %s", async (_name, text) => {
    await expect(load(text)).rejects.toThrow(new Error(NOT_A_DIAGRAM));
  });

  it.each([
    ["archive without document.json", () => archive({ mimetype: "application/vnd.tqorvane.diagram", "doc.json": "{}" })],
    ["folder entry named document.json", () => archive({ "document.json/": new Uint8Array(0), mimetype: "x" })],
    ["byte-order mark at the start of document.json", () => archive({ "document.json": "\ufeff{}" })],
    ["document.json not JSON", () => archive({ "document.json": "<xml/>" })],
  ])("refuses: %s", async (_name, make) => {
    await expect(loadDocumentBytes(make())).rejects.toThrow(new Error(NOT_A_DIAGRAM));
  });

  it.each([
    ["wrong mimetype", { "document.json": "{}", mimetype: "text/plain" }],
    ["no mimetype", { "document.json": "{}" }],
    ["mimetype first and other entries", { mimetype: "x", "a/b.txt": "hi", "document.json": "{}" }],
  ])("loads an archive with %s", async (_name, entries) => {
    const doc = await loadDocumentBytes(archive(entries));
    expect(doc.pages[0].name).toBe("Page 1");
  });

  describe("size bounds", () => {
    const times = (n: number, item: string) => Array.from({ length: n }, () => item).join(",");
    const pagesOf = (...pages: string[]) => `{"pages":[${pages.join(",")}]}`;
    const layersOf = (...layers: string[]) => `{"layers":[${layers.join(",")}]}`;
    const objectsOf = (n: number, item = '{"id":"s"}') => `{"objects":[${times(n, item)}]}`;

    it.each([
      ["1,000 pages", pagesOf(times(1000, "{}")), [1000, 1000, 0]],
      ["a page of 1,000 layers", pagesOf(layersOf(times(1000, "{}"))), [1, 1000, 0]],
      ["25,000 objects on one page", pagesOf(layersOf(objectsOf(20_000), objectsOf(5_000))), [1, 2, 25_000]],
      ["100,000 shapes, connectors and layers over four pages", pagesOf(...Array.from({ length: 4 }, () => layersOf(objectsOf(24_999)))), [4, 4, 99_996]],
      ["1,000 pages without layer lists and 24,000 objects", pagesOf(times(999, "{}"), layersOf(objectsOf(24_000))), [1000, 1000, 24_000]],
    ])("opens a document at the bounds: %s", (_name, text, [pages, layers, objects]) => {
      const doc = parseDocumentText(text);
      expect(doc.pages).toHaveLength(pages);
      expect(doc.pages.reduce((n, p) => n + p.layers.length, 0)).toBe(layers);
      expect(doc.pages.reduce((n, p) => n + p.layers.reduce((m, l) => m + l.objects.length, 0), 0)).toBe(objects);
    });

    it.each([
      ["1,001 pages", pagesOf(times(1001, "{}")), TOO_MANY_PAGES],
      ["1,001 pages that are not objects", pagesOf(times(1001, "null")), TOO_MANY_PAGES],
      ["a page of 1,001 layers", pagesOf("{}", layersOf(times(1001, "{}"))), TOO_MANY_LAYERS],
      ["25,001 objects on one layer", pagesOf(layersOf(objectsOf(25_001))), TOO_MANY_OBJECTS],
      ["25,001 objects over the layers of one page", pagesOf("{}", layersOf(objectsOf(20_000), "{}", objectsOf(5_001))), TOO_MANY_OBJECTS],
      ["25,001 objects the reader would drop", pagesOf(layersOf(objectsOf(25_001, '{"type":"other"}'))), TOO_MANY_OBJECTS],
      ["100,001 shapes, connectors and layers over five pages", pagesOf(...Array.from({ length: 4 }, () => layersOf(objectsOf(25_000))), layersOf(objectsOf(0))), TOO_MANY_RECORDS],
      ["1,000 pages of 101 layers each", pagesOf(times(1000, layersOf(times(101, "{}")))), TOO_MANY_RECORDS],
    ])("refuses a document beyond the bounds: %s", async (_name, text, message) => {
      expect(() => parseDocumentText(text)).toThrow(new Error(message));
      await expect(loadDocumentBytes(archive({ "document.json": text }))).rejects.toThrow(new Error(message));
    });

    const long = (n: number) => JSON.stringify("x".repeat(n));
    const withShape = (fields: string) => pagesOf(layersOf(`{"objects":[${fields}]}`));
    const connectorTo = (end: string) => `{"id":"a"},{"type":"connector","id":"c","from":{"shapeId":"a"},"to":{"shapeId":${end}}}`;
    it.each([
      ["a shape's text", (n: number) => withShape(`{"id":"s","text":${long(n)}}`)],
      ["a connector's label", (n: number) => withShape(`{"id":"a"},{"type":"connector","id":"c","from":{"shapeId":"a"},"to":{"shapeId":"a"},"label":${long(n)}}`)],
      ["a page's name", (n: number) => pagesOf(`{"name":${long(n)}}`)],
      ["a layer's name", (n: number) => pagesOf(layersOf(`{"name":${long(n)}}`))],
      ["a shape's identifier", (n: number) => withShape(`{"id":${long(n)}}`)],
      ["a shape's group", (n: number) => withShape(`{"id":"s","groupId":${long(n)}}`)],
      ["a shape's font family", (n: number) => withShape(`{"id":"s","style":{"fontFamily":${long(n)}}}`)],
      ["a connector's end", (n: number) => withShape(connectorTo(long(n)))],
    ])("opens a document with %s of 1,000,000 characters and refuses one of 1,000,001", (_name, make) => {
      expect(() => parseDocumentText(make(1_000_000))).not.toThrow();
      expect(() => parseDocumentText(make(1_000_001))).toThrow(new Error(TEXT_TOO_LONG));
    });

    it.each([
      ["a field the reader does not know", `{"notes":${long(2_000_000)}}`],
      ["an object the reader drops", withShape(`{"type":"other","id":"o","text":${long(2_000_000)}}`)],
      ["a text where a number belongs", withShape(`{"id":"s","x":${long(2_000_000)}}`)],
    ])("does not count a long text in %s", (_name, text) => {
      expect(() => parseDocumentText(text)).not.toThrow();
    });

    it("writes what it opens at the count bounds: 99,996 shapes of compact JSON saved pretty-printed open again", async () => {
      // Rounded rectangles with an identifier as long as the editor's own and a short text; the reader fills in the rest.
      const shape = (i: number) => `{"id":"s_${i.toString(36)}k3x9qz","kind":"round-rect","text":"Step ${i}"}`;
      const shapesOf = (page: number) => `{"objects":[${Array.from({ length: 24_999 }, (_, i) => shape(page * 24_999 + i)).join(",")}]}`;
      const doc = parseDocumentText(pagesOf(...Array.from({ length: 4 }, (_, p) => layersOf(shapesOf(p)))));
      // Pretty-printed it is larger than the compact text many times over, and larger than 64 MiB.
      expect(enc.encode(documentJsonText(stampDocument(doc))).length).toBeGreaterThan(64 * 1024 * 1024);
      const back = await loadDocumentBytes(await saveDocumentBytes(doc));
      expect(back.pages.map((p) => p.layers[0].objects.length)).toEqual([24_999, 24_999, 24_999, 24_999]);
    }, 60_000);

    /** The message a save fails with, or "written": never the bytes, which are too many to show. */
    const saveOutcome = (doc: DiagramDocument) => saveDocumentBytes(doc).then(() => "written", (e: unknown) => (e as Error).message);

    it.each([
      ["1,001 pages", () => ({ ...createDocument(), pages: Array.from({ length: 1001 }, () => createPage()) }), "it has more than 1,000 pages"],
      [
        "a page of 25,001 shapes",
        () => {
          const page = createPage();
          const shape = createShape("rect", 0, 0);
          return { ...createDocument(), pages: [{ ...page, layers: [{ ...page.layers[0], objects: Array.from({ length: 25_001 }, () => shape) }] }] };
        },
        "one of its pages has more than 25,000 shapes and connectors",
      ],
      [
        "a text of 1,000,001 characters",
        () => {
          const page = createPage();
          const shape = createShape("rect", 0, 0, 140, 64, "x".repeat(1_000_001));
          return { ...createDocument(), pages: [{ ...page, layers: [{ ...page.layers[0], objects: [shape] }] }] };
        },
        "one of its texts is longer than 1,000,000 characters",
      ],
    ])("refuses to write what the reader would refuse: %s", async (_name, make, reason) => {
      expect(await saveOutcome(make())).toBe(tooLargeToSave(reason));
    });

    /** One page of shapes whose texts are `make(i)`. */
    const shapesWithTexts = (n: number, make: (i: number) => string): DiagramDocument => {
      const page = createPage();
      const objects = Array.from({ length: n }, (_, i) => createShape("rect", 0, 0, 140, 64, make(i)));
      return { ...createDocument(), pages: [{ ...page, layers: [{ ...page.layers[0], objects }] }] };
    };

    it("refuses to write a document.json larger than the reader inflates", async () => {
      const text = "x".repeat(1_000_000);
      const over = shapesWithTexts(Math.ceil(MAX_DOCUMENT_JSON_BYTES / 1_000_000), () => text);
      expect(await saveOutcome(over)).toBe(DOCUMENT_TOO_LARGE_TO_SAVE);
    }, 60_000);

    it("refuses to write a file larger than the shell reads", async () => {
      // Texts that do not compress: the archive is larger than the shell reads while its document.json is not.
      const random = mulberry32(3);
      // Printable ASCII but the quotation mark and the backslash: each character is written as one byte.
      const alphabet = Array.from({ length: 95 }, (_, i) => 32 + i).filter((c) => c !== 34 && c !== 92);
      const noise = () => new TextDecoder().decode(new Uint8Array(1_000_000).map(() => alphabet[Math.floor(random() * alphabet.length)]));
      const doc = shapesWithTexts(Math.ceil(MAX_FILE_BYTES / 750_000), noise);
      expect(new TextEncoder().encode(documentJsonText(doc)).length).toBeLessThan(MAX_DOCUMENT_JSON_BYTES);
      expect(await saveOutcome(doc)).toBe(FILE_TOO_LARGE_TO_SAVE);
    }, 120_000);

    it("holds the fullest document at the bounds within half the values it parses, and opens it", async () => {
      // 1,000 pages of one layer each and 99,000 shapes with every field, a group among them.
      const shape: Shape = { ...createShape("rect", 0, 0, 140, 64, "x"), groupId: "g" };
      const pages = Array.from({ length: 1000 }, (_, i) => {
        const page = createPage();
        const objects = i < 4 ? Array.from({ length: 24_750 }, () => shape) : [];
        return { ...page, layers: [{ ...page.layers[0], objects }] };
      });
      const doc: DiagramDocument = { ...createDocument(), pages, currentPageId: pages[0].id };
      const text = documentJsonText(stampDocument(doc));
      expect(jsonStructureExcess(text, { depth: 8, values: MAX_DOCUMENT_VALUES })).toBeNull();
      expect(jsonStructureExcess(text, { depth: 8, values: MAX_DOCUMENT_VALUES - 1 })).toBe("values");
      expect(jsonStructureExcess(text, { depth: 7, values: MAX_DOCUMENT_VALUES })).toBe("depth");
      expect(JSON_STRUCTURE_BOUNDS.values).toBeGreaterThanOrEqual(2 * MAX_DOCUMENT_VALUES);
      expect(JSON_STRUCTURE_BOUNDS.depth).toBeGreaterThanOrEqual(2 * 8);
      const back = await loadDocumentBytes(await saveDocumentBytes(doc));
      expect(back.pages).toHaveLength(1000);
      expect(back.pages.slice(0, 5).map((p) => p.layers[0].objects.length)).toEqual([24_750, 24_750, 24_750, 24_750, 0]);
    }, 120_000);

    const nested = (n: number) => "[".repeat(n) + "]".repeat(n);
    const zeros = (n: number) => Array.from({ length: n }, () => "0").join(",");
    it.each([
      ["arrays nested 65 deep", nested(65), NOT_A_DIAGRAM],
      ["arrays nested 200,000 deep", nested(200_000), NOT_A_DIAGRAM],
      ["arrays nested 64 deep under a field the reader does not know", `{"notes":${nested(64)}}`, NOT_A_DIAGRAM],
      ["a page that is an array nested 64 deep", `{"pages":[${nested(63)}]}`, NOT_A_DIAGRAM],
      ["an unclosed nesting of 65", "[".repeat(65), NOT_A_DIAGRAM],
      ["4,200,001 values under a field the reader does not know", `{"notes":[${zeros(4_199_999)}]}`, TOO_MANY_VALUES],
      ["zeros where objects belong, 4,200,001 values in all", `{"pages":[{"layers":[{"objects":[${zeros(4_199_995)}]}]}]}`, TOO_MANY_VALUES],
      ["empty objects, 4,200,001 values in all", `{"notes":[${Array.from({ length: 4_199_999 }, () => "{}").join(",")}]}`, TOO_MANY_VALUES],
      ["4,200,001 values and then text that is not JSON", `[${zeros(4_200_000)},x`, TOO_MANY_VALUES],
    ])("refuses a text whose structure passes what a document holds: %s", async (_name, text, message) => {
      expect(() => parseDocumentText(text)).toThrow(new Error(message));
      await expect(loadDocumentBytes(archive({ "document.json": text }))).rejects.toThrow(new Error(message));
    });

    it.each([
      ["4,200,000 values", `{"notes":[${zeros(4_199_998)}]}`],
      ["zeros where objects belong, 4,200,000 values in all", `{"pages":[{"layers":[{"objects":[${zeros(24_000)}],"notes":[${zeros(4_175_993)}]}]}]}`],
    ])("opens a text at the bound of values: %s", (_name, text) => {
      expect(parseDocumentText(text).pages).toHaveLength(1);
    });

    it("refuses another format as not a diagram, however large", () => {
      expect(() => parseDocumentText(`{"format":"other","pages":[${times(2000, "{}")}]}`)).toThrow(new Error(NOT_A_DIAGRAM));
    });
  });

  it("lets the ZIP reader's own error through for a damaged archive", async () => {
    const error = await loadDocumentBytes(bytesOf("PK\u0003\u0004 this is no archive")).catch((e: unknown) => e);
    expect(error).toBeInstanceOf(Error);
    expect((error as Error).message).toBe("invalid zip data");
    const good = await saveDocumentBytes(createDocument());
    await expect(loadDocumentBytes(good.subarray(0, good.length - 30))).rejects.toThrow("invalid zip data");
  });

  it("refuses a document.json that would inflate beyond the bound", async () => {
    // Incompressible content, so the declared size may be large without being implausible.
    const random = mulberry32(1);
    const noise = new Uint8Array(300_000).map(() => random() * 256);
    const bytes = zipSync({ "document.json": noise });
    const view = new DataView(bytes.buffer);
    const cd = view.getUint32(bytes.length - 22 + 16, true);
    view.setUint32(cd + 24, MAX_DOCUMENT_JSON_BYTES + 1, true); // uncompressed size in the central directory
    await expect(loadDocumentBytes(bytes)).rejects.toThrow(new Error(DOCUMENT_TOO_LARGE));
  });

  /**
   * An archive whose central directory lists each entry of `entries` (name and
   * stored data) `times` over, every record of an entry pointing at its one
   * local header, with `declared` as the size of each.
   */
  function listedArchive(entries: [name: string, data: Uint8Array, declared: number][], times: number): Uint8Array {
    const parts: Uint8Array[] = [];
    const records: Uint8Array[] = [];
    let offset = 0;
    for (const [name, data, declared] of entries) {
      const nameBytes = strToU8(name);
      const local = new Uint8Array(30 + nameBytes.length + data.length);
      const lv = new DataView(local.buffer);
      lv.setUint32(0, 0x04034b50, true);
      lv.setUint16(4, 20, true);
      lv.setUint16(8, 8, true);
      lv.setUint32(18, data.length, true);
      lv.setUint32(22, declared, true);
      lv.setUint16(26, nameBytes.length, true);
      local.set(nameBytes, 30);
      local.set(data, 30 + nameBytes.length);
      const record = new Uint8Array(46 + nameBytes.length);
      const rv = new DataView(record.buffer);
      rv.setUint32(0, 0x02014b50, true);
      rv.setUint16(4, 20, true);
      rv.setUint16(6, 20, true);
      rv.setUint16(10, 8, true);
      rv.setUint32(20, data.length, true);
      rv.setUint32(24, declared, true);
      rv.setUint16(28, nameBytes.length, true);
      rv.setUint32(42, offset, true);
      record.set(nameBytes, 46);
      for (let i = 0; i < times; i++) records.push(record);
      parts.push(local);
      offset += local.length;
    }
    const directory = records.reduce((n, r) => n + r.length, 0);
    const end = new Uint8Array(22);
    const ev = new DataView(end.buffer);
    ev.setUint32(0, 0x06054b50, true);
    ev.setUint16(8, records.length, true);
    ev.setUint16(10, records.length, true);
    ev.setUint32(12, directory, true);
    ev.setUint32(16, offset, true);
    const out = new Uint8Array(offset + directory + 22);
    let at = 0;
    for (const part of [...parts, ...records, end]) {
      out.set(part, at);
      at += part.length;
    }
    return out;
  }

  describe("archives that list entries more than once", () => {
    const entry = (name: string, text: string): [string, Uint8Array, number] => [name, deflateSync(strToU8(text)), strToU8(text).length];
    const doc = (name: string) => entry("document.json", `{"pages":[{"name":"${name}"}]}`);
    // A Deflate stream that is no Deflate stream: inflating it fails.
    const damaged = new Uint8Array([0xff, 0xff, 0xff, 0xff]);

    it("opens an archive that lists the document once", async () => {
      const bytes = listedArchive([doc("One"), entry("mimetype", DOCUMENT_MIMETYPE)], 1);
      expect((await loadDocumentBytes(bytes)).pages.map((p) => p.name)).toEqual(["One"]);
    });

    it.each([
      ["one record listed twice", () => listedArchive([doc("A")], 2)],
      ["one record listed 65,535 times", () => listedArchive([doc("A")], 65_535)],
      ["two entries of that name", () => listedArchive([doc("A"), doc("B")], 1)],
    ])("refuses an archive that lists the document more than once as no diagram: %s", async (_name, make) => {
      await expect(loadDocumentBytes(make())).rejects.toThrow(new Error(NOT_A_DIAGRAM));
    });

    it.each([
      ["a record of 128 MiB listed twice", 2, MAX_DOCUMENT_JSON_BYTES],
      ["a record of 64 MiB and a byte listed twice", 2, MAX_DOCUMENT_JSON_BYTES / 2 + 1],
      ["a record of 2 MiB listed 65,535 times", 65_535, 2 * 1024 * 1024],
    ])("refuses an archive whose document entries together ask more than one document takes, before inflating any: %s", async (_name, times, declared) => {
      // Damaged data: inflating any of it would fail with the ZIP reader's own error instead.
      const padded = new Uint8Array(Math.ceil(declared / 1000));
      padded.set(damaged);
      const bytes = listedArchive([["document.json", padded, declared]], times);
      await expect(loadDocumentBytes(bytes)).rejects.toThrow(new Error(DOCUMENT_TOO_LARGE));
    });

    it("never inflates an entry it does not use, however often it is listed", async () => {
      const padded = new Uint8Array(Math.ceil(MAX_DOCUMENT_JSON_BYTES / 1000));
      padded.set(damaged);
      const bytes = listedArchive([doc("One"), ["mimetype", padded, MAX_DOCUMENT_JSON_BYTES]], 1);
      const again = listedArchive([["notes", padded, MAX_DOCUMENT_JSON_BYTES]], 1000);
      expect((await loadDocumentBytes(bytes)).pages.map((p) => p.name)).toEqual(["One"]);
      await expect(loadDocumentBytes(again)).rejects.toThrow(new Error(NOT_A_DIAGRAM));
    });
  });

  it("inflates no more than the declared size", async () => {
    // A Deflate stream of two stored blocks ("{}" and 98 blanks, then one blank).
    const block = new Uint8Array(111);
    block.set([0x00, 100, 0, 0xff - 100, 0xff, 0x7b, 0x7d]);
    block.fill(0x20, 7);
    block.set([0x01, 1, 0, 0xfe, 0xff, 0x20], 105);
    expect((await loadDocumentBytes(handZip("document.json", 8, block, 101))).pages).toHaveLength(1);
    // Declared as one byte: the text is cut to "{" and refused, with no fault.
    await expect(loadDocumentBytes(handZip("document.json", 8, block, 1))).rejects.toThrow(new Error(NOT_A_DIAGRAM));
  });

  it("stops inflating once the declared size is in, however far the stream goes on", async () => {
    // One fixed-Huffman block: "{}", then 100,000 copies of 258 bytes of its last byte, and no end:
    // about 26 MB more than the two bytes declared, in 160 KB. Inflating past the declared size
    // would work through all of it and then fail at the missing end.
    const bits: number[] = [1, 1, 0];
    const code = (value: number, length: number) => {
      for (let i = length - 1; i >= 0; i--) bits.push((value >> i) & 1);
    };
    code(0x30 + 0x7b, 8);
    code(0x30 + 0x7d, 8);
    for (let i = 0; i < 100_000; i++) {
      code(0xc5, 8); // length 258
      code(0, 5); // distance 1
    }
    const stream = new Uint8Array(Math.ceil(bits.length / 8));
    bits.forEach((bit, i) => (stream[i >> 3] |= bit << (i & 7)));
    expect((await loadDocumentBytes(handZip("document.json", 8, stream, 2))).pages).toHaveLength(1);
  });

  it("lets an unknown compression method through as the ZIP reader's error", async () => {
    await expect(loadDocumentBytes(handZip("document.json", 12, strToU8("{}"), 2))).rejects.toThrow(
      "unknown compression type 12",
    );
    expect((await loadDocumentBytes(handZip("document.json", 0, strToU8("{}"), 2))).pages).toHaveLength(1);
  });

  it.each([
    ["pages of null and a number", '{"pages":[null, 3]}', (d: DiagramDocument) => {
      expect(d.pages.map((p) => p.name)).toEqual(["Page 1", "Page 2"]);
      expect(d.pages[0].id).not.toBe(d.pages[1].id);
      expect(d.pages.map((p) => p.layers.map((l) => l.name))).toEqual([["Layer 1"], ["Layer 1"]]);
    }],
    ["empty pages", '{"pages":[]}', (d: DiagramDocument) => expect(d.pages.map((p) => p.name)).toEqual(["Page 1"])],
    ["blank page name", '{"pages":[{}, {"name":"   "}]}', (d: DiagramDocument) => expect(d.pages[1].name).toBe("Page 2")],
    ["page name with blanks around", '{"pages":[{"name":" a "}]}', (d: DiagramDocument) => expect(d.pages[0].name).toBe(" a ")],
    ["empty page and layer identifiers kept", '{"pages":[{"id":"","layers":[{"id":""}]}],"currentPageId":""}', (d: DiagramDocument) => {
      expect([d.pages[0].id, d.pages[0].layers[0].id, d.currentPageId]).toEqual(["", "", ""]);
    }],
    ["layers of a number and a blank name", '{"pages":[{"layers":[1, {"name":" "}]}]}', (d: DiagramDocument) => {
      expect(d.pages[0].layers.map((l) => l.name)).toEqual(["Layer 1", "Layer 2"]);
    }],
    ["zero and negative page sizes kept", '{"pages":[{"width":0,"height":-5}]}', (d: DiagramDocument) => {
      expect([d.pages[0].width, d.pages[0].height]).toEqual([0, -5]);
    }],
    ["grid and guides of the wrong types", '{"pages":[{"grid":{"size":"8","visible":1,"snap":"false"},"guides":0}]}', (d: DiagramDocument) => {
      expect(d.pages[0].grid).toEqual({ size: 16, visible: true, snap: true });
      expect(d.pages[0].guides).toBe(true);
    }],
    ["currentPageId naming no page", '{"pages":[{"id":"a"},{"id":"b"}],"currentPageId":"c"}', (d: DiagramDocument) => expect(d.currentPageId).toBe("a")],
    ["currentPageId naming the second page", '{"pages":[{"id":"a"},{"id":"b"}],"currentPageId":"b"}', (d: DiagramDocument) => expect(d.currentPageId).toBe("b")],
    ["an older appVersion kept", '{"appVersion":"0.0.1"}', (d: DiagramDocument) => expect(d.appVersion).toBe("0.0.1")],
    ["a key given twice: the later counts", '{"pages":[{"name":"A","name":"B"}]}', (d: DiagramDocument) => expect(d.pages[0].name).toBe("B")],
    ["unknown fields dropped", '{"extra":1,"pages":[{"extra":2,"layers":[{"extra":3,"objects":[{"id":"s","extra":4,"style":{"extra":5}}]}]}]}', (d: DiagramDocument) => {
      expect(JSON.stringify(d)).not.toContain("extra");
    }],
  ])("%s", async (_name, text, check) => {
    check(await load(text));
  });

  it.each([
    ['"id":"s","w":4', { w: 16, h: 64 }],
    ['"id":"s","w":"200"', { w: 140 }],
    ['"id":"s","w":1e999', { w: 140 }],
    ['"id":"s","h":-3,"x":-7', { h: 16, x: -7, y: 40 }],
    ['"id":"s","kind":"diamond","w":20,"h":20', { kind: "diamond", w: 20, h: 20, text: "" }],
    ['"id":"s","kind":"Diamond"', { kind: "rect" }],
    ['"id":"s","type":"shape","rotation":"90"', { rotation: 0 }],
    ['"id":"s","type":null', { type: "shape" }],
    ['"id":"s","type":false', { type: "shape" }],
    ['"id":"s","type":0', { type: "shape" }],
    ['"id":"s","type":""', { type: "shape" }],
    ['"id":"s","text":""', { text: "" }],
    ['"id":"s","text":5', { text: "" }],
    ['"id":"s","groupId":""', { groupId: "" }],
    ['"id":"s","style":{"fontStyle":"Italic","align":"Left","fontWeight":"700","fill":""}', {
      style: { fontStyle: "normal", align: "center", fontWeight: 500, fill: "#eef3fb" },
    }],
    ['"id":"s","style":{"fontStyle":"italic","align":"right","fontWeight":600,"fontSize":0}', {
      style: { fontStyle: "italic", align: "right", fontWeight: 600, fontSize: 0 },
    }],
    ['"id":"s","style":[1]', { style: { fill: "#eef3fb" } }],
  ])("shape {%s}", async (fields, expected) => {
    const object = firstObject(await load(shapeJson(fields)));
    expect(object).toMatchObject(expected);
  });

  it("a shape without groupId has no groupId key; one with a non-text groupId neither", async () => {
    const doc = await load(`{"pages":[{"layers":[{"objects":[{"id":"a"},{"id":"b","groupId":7}]}]}]}`);
    for (const object of doc.pages[0].layers[0].objects) expect(Object.keys(object)).not.toContain("groupId");
  });

  const end = (shapeId: string) => `{"shapeId":"${shapeId}"}`;
  it.each([
    ['"type":"connector","id":"c","from":{"shapeId":"a","port":"N"},"to":{"shapeId":"b","port":"e"}', {
      kind: "elbow", from: { shapeId: "a", port: "auto" }, to: { shapeId: "b", port: "e" },
    }],
    [`"type":"connector","id":"c","from":${end("")},"to":${end("b")},"kind":"curve"`, { from: { shapeId: "" }, kind: "curve" }],
    [`"type":"connector","id":"c","from":${end("a")},"to":${end("b")},"endArrow":"Arrow","startArrow":"ARROW"`, {
      endArrow: "arrow", startArrow: "none",
    }],
    [`"type":"connector","id":"c","from":${end("a")},"to":${end("b")},"endArrow":"none","startArrow":"arrow","label":3`, {
      endArrow: "none", startArrow: "arrow", label: "",
    }],
    [`"type":"connector","id":"c","from":${end("a")},"to":${end("b")},"kind":"Straight","style":{"stroke":"","fontSize":"9"}`, {
      kind: "elbow", style: { stroke: "#16397a", fontSize: 12 },
    }],
  ])("connector {%s}", async (fields, expected) => {
    expect(firstObject(await load(shapeJson(fields)))).toMatchObject(expected);
  });

  it.each([
    ["shape with empty id", '{"id":""}'],
    ["shape without id", '{"kind":"rect"}'],
    ["shape with numeric id", '{"id":5}'],
    ["connector with empty id", `{"type":"connector","id":"","from":${end("a")},"to":${end("b")}}`],
    ["connector whose from lacks shapeId", `{"type":"connector","id":"c","from":{"port":"n"},"to":${end("b")}}`],
    ["connector whose to is a text", `{"type":"connector","id":"c","from":${end("a")},"to":"b"}`],
    ["unknown type", '{"type":"image","id":"i"}'],
    ["type in capitals", '{"type":"Shape","id":"i"}'],
    ["type true", '{"type":true,"id":"i"}'],
    ["null", "null"],
    ["number", "3"],
    ["array", "[]"],
  ])("drops %s", async (_name, object) => {
    const doc = await load(`{"pages":[{"layers":[{"objects":[{"id":"keep"},${object},{"id":"last"}]}]}]}`);
    expect(doc.pages[0].layers[0].objects.map((o) => o.id)).toEqual(["keep", "last"]);
  });

  it("keeps a connector whose shapes are missing", async () => {
    const doc = await load(`{"pages":[{"layers":[{"objects":[{"type":"connector","id":"c","from":${end("x")},"to":${end("y")}}]}]}]}`);
    expect(doc.pages[0].layers[0].objects).toHaveLength(1);
  });

  it("parseDocumentText refuses non-JSON and accepts JSON", () => {
    expect(() => parseDocumentText("nope")).toThrow(NOT_A_DIAGRAM);
    expect(parseDocumentText("{}").pages).toHaveLength(1);
  });

  it.each([
    [[0x50, 0x4b, 0x03, 0x04], true],
    [[0x50, 0x4b, 0, 0], true],
    [[0x50, 0x4b, 0x0a], false],
    [[0x50, 0x4c, 0x03, 0x04], false],
    [[], false],
  ])("looksLikeZip(%j) is %s", (bytes, expected) => {
    expect(looksLikeZip(new Uint8Array(bytes))).toBe(expected);
  });

  it("accepts a plain list of byte values", async () => {
    const doc = await loadDocumentBytes(Array.from(await saveDocumentBytes(createDocument("Listed"))));
    expect(doc.pages[0].name).toBe("Listed");
  });
});

// ---------------------------------------------------------------------------
// Fuzz: mutated containers and texts either load or fail with a plain Error that
// carries a message; never an engine fault, never a hang.

function mulberry32(seed: number): () => number {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

const ODD_VALUES: unknown[] = [null, true, false, 0, -1, 1e308, "", " ", "x", "n", "arrow", "connector", "shape", [], {}, [null], { id: 1 }];

/** Replaces, removes or retypes a random field somewhere in a parsed document. */
function mutateValue(value: unknown, random: () => number): unknown {
  const pick = <T>(list: readonly T[]): T => list[Math.floor(random() * list.length)];
  if (Array.isArray(value)) {
    if (value.length === 0 || random() < 0.1) return random() < 0.5 ? pick(ODD_VALUES) : [...value, pick(ODD_VALUES)];
    const i = Math.floor(random() * value.length);
    const copy = value.slice();
    copy[i] = mutateValue(copy[i], random);
    return copy;
  }
  if (typeof value === "object" && value !== null) {
    const keys = Object.keys(value);
    if (keys.length === 0 || random() < 0.15) return random() < 0.5 ? pick(ODD_VALUES) : { ...value, [pick(keys.length ? keys : ["k"])]: pick(ODD_VALUES) };
    const key = pick(keys);
    const copy: Record<string, unknown> = { ...(value as Record<string, unknown>) };
    if (random() < 0.2) delete copy[key];
    else copy[key] = mutateValue(copy[key], random);
    return copy;
  }
  return pick(ODD_VALUES);
}

function mutateBytes(bytes: Uint8Array, random: () => number): Uint8Array {
  const out = Uint8Array.from(bytes);
  const kind = Math.floor(random() * 5);
  const at = Math.floor(random() * out.length);
  switch (kind) {
    case 0: // flip a few bytes
      for (let i = 0; i < 1 + random() * 4; i++) out[Math.floor(random() * out.length)] ^= 1 << Math.floor(random() * 8);
      return out;
    case 1: // truncate
      return out.subarray(0, at);
    case 2: { // extreme 16- or 32-bit field value
      const value = random() < 0.5 ? 0xff : random() < 0.5 ? 0 : Math.floor(random() * 256);
      for (let i = 0; i < (random() < 0.5 ? 2 : 4) && at + i < out.length; i++) out[at + i] = value;
      return out;
    }
    case 3: { // insert random bytes
      const extra = new Uint8Array(1 + Math.floor(random() * 8)).map(() => Math.floor(random() * 256));
      const joined = new Uint8Array(out.length + extra.length);
      joined.set(out.subarray(0, at));
      joined.set(extra, at);
      joined.set(out.subarray(at), at + extra.length);
      return joined;
    }
    default: { // overwrite a random byte range
      for (let i = at; i < Math.min(out.length, at + 1 + random() * 16); i++) out[i] = Math.floor(random() * 256);
      return out;
    }
  }
}

function expectSoundOutcome(result: PromiseSettledResult<DiagramDocument>, what: string): void {
  if (result.status === "fulfilled") {
    const doc = result.value;
    expect(doc.pages.length, what).toBeGreaterThan(0);
    expect(doc.pages.some((p) => p.id === doc.currentPageId), what).toBe(true);
    for (const page of doc.pages) {
      expect(page.layers.length, what).toBeGreaterThan(0);
      for (const layer of page.layers) {
        for (const object of layer.objects) {
          if (object.type === "shape") expect(object.w >= 16 && object.h >= 16, what).toBe(true);
          else expect(typeof object.from.shapeId === "string" && typeof object.to.shapeId === "string", what).toBe(true);
        }
      }
    }
    return;
  }
  const error = result.reason as Error;
  expect(error, what).toBeInstanceOf(Error);
  expect(error.constructor, `${what}: ${String(error)}`).toBe(Error);
  // The refusal, the bound, or the ZIP reader's own error (which carries a numeric code).
  const known =
    error.message === NOT_A_DIAGRAM ||
    error.message === DOCUMENT_TOO_LARGE ||
    error.message === "invalid zip data" ||
    typeof (error as { code?: unknown }).code === "number";
  expect(known && error.message.length > 0, `${what}: ${error.message}`).toBe(true);
}

describe("fuzz", () => {
  const base = fullDocument();

  it("mutated containers load or fail with a message", async () => {
    const random = mulberry32(20240611);
    const good = await saveDocumentBytes(base);
    const messages = new Set<string>();
    for (let i = 0; i < 3000; i++) {
      let bytes = good;
      const rounds = 1 + Math.floor(random() * 3);
      for (let r = 0; r < rounds; r++) bytes = mutateBytes(bytes, random);
      const result = await Promise.allSettled([loadDocumentBytes(bytes)]);
      expectSoundOutcome(result[0], `container case ${i}`);
      if (result[0].status === "rejected") messages.add((result[0].reason as Error).message);
    }
    expect(messages.has("invalid zip data") || messages.has(NOT_A_DIAGRAM)).toBe(true);
  });

  it("mutated JSON values and texts load or fail with a message", async () => {
    const random = mulberry32(7);
    const parsed = JSON.parse(documentJsonText(base));
    for (let i = 0; i < 3000; i++) {
      let value: unknown = parsed;
      const rounds = 1 + Math.floor(random() * 4);
      for (let r = 0; r < rounds; r++) value = mutateValue(value, random);
      let text = JSON.stringify(value) ?? "";
      if (i % 3 === 0) text = new TextDecoder().decode(mutateBytes(enc.encode(text), random));
      const [plain, zipped] = await Promise.allSettled([load(text), loadDocumentBytes(archive({ "document.json": text }))]);
      expectSoundOutcome(plain, `text case ${i}`);
      expectSoundOutcome(zipped, `archived text case ${i}`);
      if (plain.status === "fulfilled" && zipped.status === "fulfilled" && !text.startsWith("\ufeff")) {
        expect(JSON.stringify(plain.value.pages.length)).toBe(JSON.stringify(zipped.value.pages.length));
      }
    }
  });
});

// CRC-32 (IEEE), computed independently of the archive library.
function crc32(data: Uint8Array): number {
  let crc = ~0;
  for (const byte of data) {
    crc ^= byte;
    for (let k = 0; k < 8; k++) crc = (crc >>> 1) ^ (0xedb88320 & -(crc & 1));
  }
  return ~crc >>> 0;
}
