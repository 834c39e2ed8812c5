import { describe, expect, it } from "vitest";
import { addObject, createDocument, createShape, currentPage, pageShapes } from "../model/document";
import type { DiagramDocument } from "../model/document";
import { History } from "../model/history";
import { initialWorkingState, makeEditor } from "../editor/workingState";
import type { WorkingState } from "../editor/workingState";
import { makeDocumentFlows } from "./documentFlows";

function setup(answers: boolean[]) {
  let state: WorkingState = initialWorkingState();
  const get = () => state;
  const history = new History();
  const editor = makeEditor(get, (patch) => (state = { ...state, ...patch }), history);
  const log: string[] = [];
  const flows = makeDocumentFlows({
    editor,
    get,
    confirmLeave: async () => {
      log.push("asked");
      return answers.shift() ?? true;
    },
    setStatus: (text) => log.push(`status ${text}`),
    setRecentFiles: () => log.push("recent"),
    recentFiles: () => [],
    synced: (path, st) => log.push(st ? `synced ${path} ${JSON.stringify(st)}` : `synced ${path}`),
  });
  // An edited document with a selection, a zoom and a pan of its own.
  const s = createShape("rect", 10, 10);
  editor.commitPage(addObject(currentPage(get().document), s), true);
  editor.setSelection([s.id]);
  editor.setZoom(2, { x: 5, y: 5 });
  editor.setTool("connector");
  return { get, editor, flows, log, history };
}

const template = (name: string) => ({
  name,
  build: (): DiagramDocument => {
    const doc = createDocument();
    const page = currentPage(doc);
    return { ...doc, pages: [addObject({ ...page, name }, createShape("ellipse", 0, 0))] };
  },
});

describe("new and template documents", () => {
  it("New asks once, then loads an empty unsaved Untitled document with a fresh view", async () => {
    const t = setup([true]);
    await expect(t.flows.newDiagram()).resolves.toBe(true);
    expect(t.log).toEqual(["asked", "synced null", "status Started Untitled.tqorvane"]);
    const s = t.get();
    expect(s).toMatchObject({ fileName: "Untitled.tqorvane", path: null, dirty: true, selection: [], editingId: null, zoom: 1 });
    expect(s.pan).toEqual({ x: 48, y: 32 });
    expect(s.tool).toBe("connector");
    expect(pageShapes(currentPage(s.document))).toEqual([]);
    expect(t.history.canUndo()).toBe(false);
  });

  it("a declined question changes nothing and sets no status", async () => {
    const t = setup([false, false]);
    const before = t.get();
    await expect(t.flows.newDiagram()).resolves.toBe(false);
    await expect(t.flows.startFromTemplate(template("Mind map"))).resolves.toBe(false);
    expect(t.log).toEqual(["asked", "asked"]);
    expect(t.get()).toBe(before);
    expect(t.history.canUndo()).toBe(true);
  });

  it("a template is named after it, unsaved, and its own page is shown", async () => {
    const t = setup([true]);
    await t.flows.startFromTemplate(template("Org chart"));
    const s = t.get();
    expect(s).toMatchObject({ fileName: "Org chart.tqorvane", path: null, dirty: true });
    expect(currentPage(s.document).name).toBe("Org chart");
    expect(t.log.at(-1)).toBe("status Started Org chart.tqorvane");
  });

  it("a document opened from a file starts clean, without a second question when asked already", async () => {
    const t = setup([]);
    await expect(t.flows.loadIntoEditor(createDocument(), "Plan.tqorvane", "/home/u/Plan.tqorvane", true, true)).resolves.toBe(true);
    expect(t.log).toEqual(["synced /home/u/Plan.tqorvane", "status Opened Plan.tqorvane"]);
    expect(t.get()).toMatchObject({ fileName: "Plan.tqorvane", path: "/home/u/Plan.tqorvane", dirty: false });
  });

  it("the baseline of a document opened from a file is the status of the file it was read from", async () => {
    const t = setup([]);
    await t.flows.loadIntoEditor(createDocument(), "Plan.tqorvane", "/home/u/Plan.tqorvane", true, true, { mtimeMs: 5, size: 9, ino: 3, dev: 1 });
    expect(t.log[0]).toBe('synced /home/u/Plan.tqorvane {"mtimeMs":5,"size":9,"ino":3,"dev":1}');
  });
});
