import { renderToStaticMarkup } from "react-dom/server";
import { describe, expect, it } from "vitest";
import { createConnector, createLayer, createPage, createShape } from "../../model/document";
import type { DiagramObject, Shape } from "../../model/document";
import { shapeButtonText, STENCILS, TOOLBAR_SHAPES } from "./catalogue";
import { DrawingToolbar } from "./DrawingToolbar";
import { FormatPanel } from "./FormatPanel";
import { formatTargets, readNumberEntry, setEndArrow, styleShapes, toggleBold, toggleItalic, setShapeText } from "./formatEdits";
import { LayersPanel } from "./LayersPanel";
import { changeLayer, moveLayer } from "./layerEdits";
import { PageTabs } from "./PageTabs";
import { StencilPalette } from "./StencilPalette";
import { zoomPercent } from "./ZoomBar";

const noop = () => {};

function shape(fill: string, weight = 500, italic = false): Shape {
  const s = createShape("rect", 0, 0);
  return { ...s, style: { ...s.style, fill, fontWeight: weight, fontStyle: italic ? "italic" : "normal" } };
}

describe("format edits", () => {
  const a = shape("#eef3fb", 700, true);
  const b = shape("#16397a", 500, false);
  const line = createConnector(a.id, b.id);

  it("takes the first shape and the first connector of the selection, in page order", () => {
    expect(formatTargets([line, b, a])).toEqual({ shape: b, connector: line });
    expect(formatTargets([])).toEqual({ shape: null, connector: null });
  });

  it.each([
    ["bold first", [a, b], 500],
    ["regular first", [b, a], 700],
  ])("Bold with the %s makes both the same weight", (_n, selected, weight) => {
    const out = toggleBold(selected) as Shape[];
    expect(out.map((s) => s.style.fontWeight)).toEqual([weight, weight]);
  });

  it.each([
    ["italic first", [a, b], "normal"],
    ["upright first", [b, a], "italic"],
  ])("Italic with the %s makes both the same style", (_n, selected, style) => {
    const out = toggleItalic(selected) as Shape[];
    expect(out.map((s) => s.style.fontStyle)).toEqual([style, style]);
  });

  it("changes the shapes alone, reports every selected object and leaves its inputs unchanged", () => {
    const selected: DiagramObject[] = [a, line, b];
    const out = styleShapes(selected, { fill: "#ffe3c2" });
    expect(out.map((o) => o.id)).toEqual([a.id, line.id, b.id]);
    expect(out[1]).toBe(line);
    expect((out as Shape[]).filter((o) => o.type === "shape").map((s) => s.style.fill)).toEqual(["#ffe3c2", "#ffe3c2"]);
    expect(a.style.fill).toBe("#eef3fb");
    expect((setShapeText(selected, "Hi")[0] as Shape).text).toBe("Hi");
  });

  it.each([
    ["arrow", "arrow"],
    ["none", "none"],
    ["anything else", "none"],
  ])("the arrow choice %s gives %s", (choice, head) => {
    const out = setEndArrow([a, line], choice);
    expect(out[0]).toBe(a);
    expect(out[1]).toMatchObject({ endArrow: head, startArrow: "none" });
  });

  it.each([
    ["", 0, 13],
    ["abc", 0, 13],
    ["0", 0, 13],
    ["12", 12, 12],
    ["0.5", 0.5, 0.5],
    ["-1", 0, 13],
    ["-0.25", 0, 13],
    ["-0", 0, 13],
    ["60", 60, 60],
  ])("the number entry %j gives line width %s and font size %s", (text, width, size) => {
    expect(readNumberEntry(text, 0)).toBe(width);
    expect(readNumberEntry(text, 13)).toBe(size);
  });
});

describe("FormatPanel", () => {
  it("shows only the heading and the hint with nothing selected", () => {
    expect(renderToStaticMarkup(<FormatPanel selected={[]} onChange={noop} />)).toBe(
      '<section class="format-panel"><h2>Format</h2><p class="panel-empty">Select a shape or a line to edit its style.</p></section>',
    );
  });

  it("marks the swatches and style buttons of the first shape", () => {
    const html = renderToStaticMarkup(<FormatPanel selected={[shape("#ffe3c2", 700), shape("#ffffff")]} onChange={noop} />);
    const active = [...html.matchAll(/class="(?:swatch|tool-btn) is-active"(?: aria-label="([^"]+)")?[^>]*>([^<]*)/g)].map((m) => m[1] ?? m[2]);
    expect(active).toEqual(["Fill #ffe3c2", "Line #16397a", "Bold"]);
    expect(html).toContain('type="number" min="0" max="8" step="0.25" value="1.75"');
    expect(html).toContain('type="number" min="8" max="48" step="1" value="13"');
    expect(html).not.toContain("Line label");
  });

  it("shows the connector section alone for a connector, with its kind and arrow", () => {
    const c = { ...createConnector("s_a", "s_b", "curve"), label: "Yes", endArrow: "none" as const };
    const html = renderToStaticMarkup(<FormatPanel selected={[c]} onChange={noop} />);
    expect(html).not.toContain("Fill");
    expect(html).toContain('value="Yes"');
    expect(html).toMatch(/<option value="curve" selected="">Curve<\/option>/);
    expect(html).toMatch(/<option value="none" selected="">No arrow<\/option>/);
  });
});

describe("layers", () => {
  const [l1, l2, l3] = ["Layer 1", "Layer 2", "Layer 3"].map((n) => createLayer(n));

  it.each([
    ["up from the bottom", 0, 1, ["Layer 2", "Layer 1", "Layer 3"]],
    ["down from the top", 2, -1, ["Layer 1", "Layer 3", "Layer 2"]],
    ["up from the top", 2, 1, ["Layer 1", "Layer 2", "Layer 3"]],
    ["down from the bottom", 0, -1, ["Layer 1", "Layer 2", "Layer 3"]],
  ] as const)("a move %s", (_n, index, step, names) => {
    expect(moveLayer([l1, l2, l3], index, step).map((l) => l.name)).toEqual(names);
  });

  it("changes one layer's flags or name, empty names included", () => {
    const out = changeLayer([l1, l2], 1, { visible: false, name: "" });
    expect(out[0]).toBe(l1);
    expect(out[1]).toEqual({ ...l2, visible: false, name: "" });
  });

  it("lists the topmost layer first, its up button and the bottom one's down button disabled", () => {
    const html = renderToStaticMarkup(<LayersPanel layers={[l1, { ...l2, visible: false }, { ...l3, locked: true }]} onChange={noop} onAdd={noop} />);
    const names = [...html.matchAll(/aria-label="Layer name" value="([^"]*)"/g)].map((m) => m[1]);
    expect(names).toEqual(["Layer 3", "Layer 2", "Layer 1"]);
    const rows = html.split('<div class="layer-row">').slice(1);
    expect(rows[0]).toMatch(/title="Bring layer up" disabled=""/);
    expect(rows[0]).toContain('title="Unlock layer">Lock<');
    expect(rows[1]).toContain('class="tool-btn" title="Show layer">○<');
    expect(rows[2]).toMatch(/title="Send layer down" disabled=""/);
    expect(rows[2]).toContain('class="tool-btn is-active" title="Hide layer">•<');
    expect(rows[2]).toContain('title="Lock layer">Open<');
    expect(html.match(/disabled=""/g)).toHaveLength(2);
  });
});

describe("PageTabs", () => {
  const pages = ["Page 1", "Page 2", "Page 3"].map((n) => createPage(n));
  it.each([
    [1, false],
    [3, true],
  ])("with %s page(s) the delete button shows: %s", (count, shown) => {
    const html = renderToStaticMarkup(<PageTabs pages={pages.slice(0, count)} currentId={pages[0].id} onSelect={noop} onAdd={noop} onRename={noop} onDelete={noop} />);
    expect(html.includes("Delete page")).toBe(shown);
    expect(html).toContain('<div class="page-tabs" role="tablist" aria-label="Pages">');
    expect(html).toContain('title="Add page">+ Page<');
  });

  it("marks the current page's tab", () => {
    const html = renderToStaticMarkup(<PageTabs pages={pages} currentId={pages[1].id} onSelect={noop} onAdd={noop} onRename={noop} onDelete={noop} />);
    expect([...html.matchAll(/role="tab" aria-selected="(true|false)" class="([^"]+)">([^<]+)/g)].map((m) => [m[3], m[1], m[2]])).toEqual([
      ["Page 1", "false", "page-tab"],
      ["Page 2", "true", "page-tab is-active"],
      ["Page 3", "false", "page-tab"],
    ]);
  });
});

describe("stencils and toolbar", () => {
  it("groups the stencils in order and marks the active one", () => {
    const html = renderToStaticMarkup(<StencilPalette activeId="text" onPick={noop} />);
    expect([...html.matchAll(/<h3>([^<]+)<\/h3>/g)].map((m) => m[1])).toEqual(["Flowchart", "Org", "Office"]);
    expect([...html.matchAll(/title="([^"]+)"/g)].map((m) => m[1])).toEqual(STENCILS.map((s) => s.label));
    expect(html.match(/stencil-btn is-active" title="([^"]+)"/)?.[1]).toBe("Text");
    expect(html).toContain('<svg width="36" height="26" viewBox="-2 -2 28 20" aria-hidden="true"><path d="M 0 0 H 24 V 16 H 0 Z"');
  });

  it("shows each shape button's first word and its whole label as the tooltip", () => {
    expect(TOOLBAR_SHAPES.map((s) => shapeButtonText(s.label))).toEqual(["Rounded", "Rectangle", "Ellipse", "Diamond", "Start"]);
  });

  it.each([
    [false, 3],
    [true, 0],
  ])("with canAlign %s, %s buttons are disabled", (canAlign, disabled) => {
    const html = renderToStaticMarkup(
      <DrawingToolbar tool="shape" shapeKind="diamond" connectorKind="curve" canAlign={canAlign} onTool={noop} onShapeKind={noop} onConnectorKind={noop} onLayout={noop} onAlign={noop} />,
    );
    expect(html.match(/disabled=""/g) ?? []).toHaveLength(disabled);
    expect([...html.matchAll(/is-active" title="([^"]+)"/g)].map((m) => m[1])).toEqual(["Diamond", "curve connector"]);
  });
});

describe("zoom bar label", () => {
  it.each([
    [1, "100%"],
    [0.25, "25%"],
    [1 + 0.1 + 0.1 + 0.1, "130%"],
    [0.125, "13%"],
    [2.995, "300%"],
  ])("zoom %s reads %s", (zoom, text) => expect(zoomPercent(zoom)).toBe(text));
});
