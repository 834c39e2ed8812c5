import { describe, expect, it } from "vitest";
import type { Connector, DiagramDocument, DiagramObject, Layer, Page, Shape } from "../model/document";
import { addObject, createConnector, createDocument, createLayer, createPage, createShape, currentPage } from "../model/document";
import { History } from "../model/history";
import {
  EDIT_TEXT_TOO_LONG,
  EDIT_TOO_MANY_LAYERS,
  EDIT_TOO_MANY_OBJECTS,
  EDIT_TOO_MANY_PAGES,
  EDIT_TOO_MANY_RECORDS,
  editRefusal,
} from "./editLimits";
import { initialWorkingState, makeEditor } from "./workingState";
import type { Editor, WorkingState } from "./workingState";

/** The editor over a document, with the messages it refused edits with. */
function editorOn(doc: DiagramDocument, selection: string[] = []) {
  let state: WorkingState = { ...initialWorkingState(), document: doc, selection };
  const refusals: string[] = [];
  const history = new History();
  const editor = makeEditor(
    () => state,
    (patch) => {
      state = { ...state, ...patch };
    },
    history,
    (message) => refusals.push(message),
  );
  return { editor, history, refusals, get: () => state };
}

const shapes = (n: number, make: (i: number) => Shape = (i) => createShape("rect", i, 0)): Shape[] => Array.from({ length: n }, (_, i) => make(i));
const withObjects = (page: Page, objects: DiagramObject[]): Page => ({ ...page, layers: [{ ...page.layers[0], objects }] });
/** A document of the given pages, the first current. */
const docOf = (pages: Page[]): DiagramDocument => ({ ...createDocument(), pages, currentPageId: pages[0].id });
const pageWith = (objects: DiagramObject[]): Page => withObjects(createPage(), objects);
const pageOfLayers = (n: number): Page => ({ ...createPage(), layers: Array.from({ length: n }, () => createLayer()) });
const pagesOf = (n: number): Page[] => Array.from({ length: n }, (_, i) => createPage(`Page ${i + 1}`));
const text = (n: number) => "x".repeat(n);
/** Four pages of one layer and 24,999 shapes each: 100,000 shapes and layers. */
const recordsAtBound = (): DiagramDocument => {
  const shape = createShape("rect", 0, 0);
  return docOf(Array.from({ length: 4 }, () => pageWith(Array.from({ length: 24_999 }, () => shape))));
};

interface Case {
  edit: string;
  /** The document just below the bound, where the edit is made, and the one at the bound, where it is refused. */
  below: () => { doc: DiagramDocument; selection?: string[] };
  at: () => { doc: DiagramDocument; selection?: string[] };
  run: (editor: Editor, s: WorkingState) => void;
  refusal: string;
}

const page = (s: WorkingState) => currentPage(s.document);
const firstShape = (s: WorkingState) => page(s).layers[0].objects.find((o): o is Shape => o.type === "shape")!;
const shapeText = (n: number) => {
  const doc = docOf([pageWith([createShape("rect", 0, 0, 140, 64, text(n))])]);
  return { doc, selection: [firstShape({ document: doc } as WorkingState).id] };
};
const grouped = (groupLength: number) => {
  const doc = docOf([pageWith([{ ...createShape("rect", 0, 0), groupId: text(groupLength) }])]);
  return { doc, selection: [firstShape({ document: doc } as WorkingState).id] };
};
const labelled = (n: number) => {
  const [a, b] = shapes(2);
  const c: Connector = { ...createConnector(a.id, b.id), label: text(n) };
  return { doc: docOf([pageWith([a, b, c])]), selection: [c.id] };
};
const layerNamed = (n: number) => docOf([{ ...createPage(), layers: [createLayer(text(n))] }]);
type StyleText = "fill" | "stroke" | "fontFamily" | "color";
const styled = (field: StyleText, n: number) => {
  const shape = createShape("rect", 0, 0);
  return { doc: docOf([pageWith([{ ...shape, style: { ...shape.style, [field]: text(n) } }])]), selection: [shape.id] };
};
const ended = (end: "from" | "to", n: number) => {
  const [a, b] = shapes(2);
  const c = createConnector(a.id, b.id);
  return { doc: docOf([pageWith([a, b, { ...c, [end]: { ...c[end], shapeId: text(n) } }])]), selection: [c.id] };
};
const pageWithId = (n: number) => docOf([{ ...createPage(), id: text(n) }]);
const pageBackground = (n: number) => docOf([{ ...createPage(), background: text(n) }]);
const firstConnector = (s: WorkingState) => page(s).layers[0].objects.find((o): o is Connector => o.type === "connector")!;
const pageNamed = (n: number) => docOf([createPage(text(n))]);

const CASES: Case[] = [
  {
    edit: "Duplicate to more than 25,000 objects on a page",
    below: () => {
      const list = shapes(24_990);
      return { doc: docOf([pageWith(list)]), selection: list.slice(0, 10).map((s) => s.id) };
    },
    at: () => {
      const list = shapes(24_990);
      return { doc: docOf([pageWith(list)]), selection: list.slice(0, 11).map((s) => s.id) };
    },
    run: (e) => e.duplicateSelection(),
    refusal: EDIT_TOO_MANY_OBJECTS,
  },
  {
    edit: "a drawn shape on a page of 25,000 objects",
    below: () => ({ doc: docOf([pageWith(shapes(24_999))]) }),
    at: () => ({ doc: docOf([pageWith(shapes(25_000))]) }),
    run: (e, s) => e.commitPage(addObject(page(s), createShape("rect", 0, 0)), true),
    refusal: EDIT_TOO_MANY_OBJECTS,
  },
  {
    edit: "Add page to more than 1,000 pages",
    below: () => ({ doc: docOf(pagesOf(999)) }),
    at: () => ({ doc: docOf(pagesOf(1000)) }),
    run: (e) => e.addPage(),
    refusal: EDIT_TOO_MANY_PAGES,
  },
  {
    edit: "Add layer to more than 1,000 layers",
    below: () => ({ doc: docOf([pageOfLayers(999)]) }),
    at: () => ({ doc: docOf([pageOfLayers(1000)]) }),
    run: (e) => e.addLayer(),
    refusal: EDIT_TOO_MANY_LAYERS,
  },
  {
    edit: "Add page to more than 100,000 shapes, connectors and layers",
    below: () => {
      const doc = recordsAtBound();
      return { doc: { ...doc, pages: [withObjects(doc.pages[0], doc.pages[0].layers[0].objects.slice(1)), ...doc.pages.slice(1)] } };
    },
    at: () => ({ doc: recordsAtBound() }),
    run: (e) => e.addPage(),
    refusal: EDIT_TOO_MANY_RECORDS,
  },
  {
    edit: "Add layer to more than 100,000 shapes, connectors and layers",
    below: () => {
      const doc = recordsAtBound();
      return { doc: { ...doc, pages: [withObjects(doc.pages[0], doc.pages[0].layers[0].objects.slice(1)), ...doc.pages.slice(1)] } };
    },
    at: () => ({ doc: recordsAtBound() }),
    run: (e) => e.addLayer(),
    refusal: EDIT_TOO_MANY_RECORDS,
  },
  {
    edit: "a key typed into the format panel's text",
    below: () => shapeText(999_999),
    at: () => shapeText(1_000_000),
    run: (e, s) => e.applyFormat([{ ...firstShape(s), text: firstShape(s).text + "y" }]),
    refusal: EDIT_TEXT_TOO_LONG,
  },
  {
    edit: "a key typed into the shape's own text field",
    below: () => shapeText(999_999),
    at: () => shapeText(1_000_000),
    run: (e, s) => {
      e.setEditing(firstShape(s).id);
      e.editText(firstShape(s).id, firstShape(s).text + "y", true);
      e.setEditing(null);
    },
    refusal: EDIT_TEXT_TOO_LONG,
  },
  {
    edit: "a text handed over after the shape's text field closed",
    below: () => shapeText(999_999),
    at: () => shapeText(1_000_000),
    run: (e, s) => e.editText(firstShape(s).id, firstShape(s).text + "y", true),
    refusal: EDIT_TEXT_TOO_LONG,
  },
  {
    edit: "a key typed into a line label",
    below: () => labelled(999_999),
    at: () => labelled(1_000_000),
    run: (e, s) => {
      const c = page(s).layers[0].objects[2] as Connector;
      e.applyFormat([{ ...c, label: c.label + "y" }]);
    },
    refusal: EDIT_TEXT_TOO_LONG,
  },
  {
    edit: "a key typed into a layer's name",
    below: () => ({ doc: layerNamed(999_999) }),
    at: () => ({ doc: layerNamed(1_000_000) }),
    run: (e, s) => e.changeLayers(page(s).layers.map((l): Layer => ({ ...l, name: l.name + "y" }))),
    refusal: EDIT_TEXT_TOO_LONG,
  },
  {
    edit: "a page renamed",
    below: () => ({ doc: pageNamed(999_999) }),
    at: () => ({ doc: pageNamed(1_000_000) }),
    run: (e, s) => e.renamePageTo(page(s).id, page(s).name + "y"),
    refusal: EDIT_TEXT_TOO_LONG,
  },
  ...(["fill", "stroke", "fontFamily", "color"] as const).map(
    (field): Case => ({
      edit: `a key typed into a shape's ${field}`,
      below: () => styled(field, 999_999),
      at: () => styled(field, 1_000_000),
      run: (e, s) => {
        const shape = firstShape(s);
        e.applyFormat([{ ...shape, style: { ...shape.style, [field]: shape.style[field] + "y" } }]);
      },
      refusal: EDIT_TEXT_TOO_LONG,
    }),
  ),
  ...(["from", "to"] as const).map(
    (end): Case => ({
      edit: `a connector's ${end} end given a longer shape id`,
      below: () => ended(end, 999_999),
      at: () => ended(end, 1_000_000),
      run: (e, s) => {
        const c = firstConnector(s);
        e.applyFormat([{ ...c, [end]: { ...c[end], shapeId: c[end].shapeId + "y" } }]);
      },
      refusal: EDIT_TEXT_TOO_LONG,
    }),
  ),
  {
    edit: "a page given a longer id",
    below: () => ({ doc: pageWithId(999_999) }),
    at: () => ({ doc: pageWithId(1_000_000) }),
    run: (e, s) => {
      const id = page(s).id + "y";
      e.commitDoc({ ...s.document, pages: [{ ...page(s), id }], currentPageId: id }, true);
    },
    refusal: EDIT_TEXT_TOO_LONG,
  },
  {
    edit: "a page given a longer background",
    below: () => ({ doc: pageBackground(999_999) }),
    at: () => ({ doc: pageBackground(1_000_000) }),
    run: (e, s) => e.commitPage({ ...page(s), background: page(s).background + "y" }, true),
    refusal: EDIT_TEXT_TOO_LONG,
  },
  {
    edit: "Duplicate of a shape whose group the copy names longer",
    below: () => grouped(999_995),
    at: () => grouped(999_996),
    run: (e) => e.duplicateSelection(),
    refusal: EDIT_TEXT_TOO_LONG,
  },
];

describe("edits at the bounds of what a document may hold", () => {
  it.each(CASES.map((c) => [c.edit, c] as const))("%s: made below the bound, refused past it", (_name, c) => {
    const below = c.below();
    const made = editorOn(below.doc, below.selection);
    made.editor.setEditing(null);
    c.run(made.editor, made.get());
    expect(made.refusals).toEqual([]);
    expect(made.get().document).not.toBe(below.doc);
    expect(made.editor.canUndo()).toBe(true);

    const at = c.at();
    const refused = editorOn(at.doc, at.selection);
    const selection = refused.get().selection;
    c.run(refused.editor, refused.get());
    expect(refused.refusals).toEqual([c.refusal]);
    // The document stays as it was: the same value, no undo step, no unsaved mark, the same selection.
    const s = refused.get();
    expect(s.document).toBe(at.doc);
    expect(refused.editor.canUndo()).toBe(false);
    expect(s.dirty).toBe(false);
    expect(s.selection).toBe(selection);
  });

  it("makes edits that keep or lower a count already past its bound", () => {
    const over = docOf([pageWith(shapes(25_001))]);
    const { editor, refusals, get } = editorOn(over, [firstShape({ document: over } as WorkingState).id]);
    editor.toggleTextStyle("bold");
    editor.deleteSelection();
    editor.addLayer();
    expect(refusals).toEqual([]);
    expect(page(get()).layers.map((l) => l.objects.length)).toEqual([25_000, 0]);
  });

  it("refuses a text of a new object, and not one the edit left alone", () => {
    const long = createShape("rect", 0, 0, 140, 64, text(1_000_001));
    const doc = docOf([pageWith([long])]);
    const moved = { ...currentPage(doc), layers: [{ ...currentPage(doc).layers[0], objects: [long, createShape("rect", 0, 0)] }] };
    expect(editRefusal(doc, { ...doc, pages: [moved] })).toBeNull();
    const added = addObject(moved, createShape("rect", 0, 0, 140, 64, text(1_000_001)));
    expect(editRefusal(doc, { ...doc, pages: [added] })).toBe(EDIT_TEXT_TOO_LONG);
  });
});
