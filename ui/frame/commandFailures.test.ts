import { describe, expect, it } from "vitest";
import { addObjects, createConnector, createShape, currentPage, replacePage } from "../model/document";
import { COMMAND_FAILED, LAYOUT_FAILED, commandFailureText, reportingFailures } from "./commandFailures";
import { frameHarness } from "./frameHarness.testing";
import { CommandRefusal } from "../editor/commandRefusal";
import { LAYOUT_OUT_OF_RANGE } from "../editor/layout";

describe("failures of the editor's commands", () => {
  it.each([
    ["runLayout", new CommandRefusal("Could not do it: a reason."), "Could not do it: a reason."],
    ["runLayout", new RangeError("Maximum call stack size exceeded"), LAYOUT_FAILED],
    ["applyFormat", new TypeError("x is not iterable"), COMMAND_FAILED],
  ])("%s failing with %s reads in the status line as its own sentence", (command, error, text) => {
    expect(commandFailureText(command, error)).toBe(text);
  });

  it("reach the status line instead of the caller, and leave the document as it was", () => {
    const h = frameHarness();
    const reports: string[] = [];
    const editor = reportingFailures(h.actions.editor, (text) => reports.push(text));
    // Three shapes of the largest sizes in a chain, which no layout can place.
    const shapes = [0, 1, 2].map(() => createShape("rect", 0, 0, 1e308, 1e308));
    const links = [createConnector(shapes[0].id, shapes[1].id), createConnector(shapes[1].id, shapes[2].id)];
    const doc = h.get().document;
    editor.loadIntoEditor(replacePage(doc, addObjects(currentPage(doc), [...shapes, ...links])), { fileName: "a.tqorvane", path: null, fromFile: true });
    const loaded = h.get().document;

    expect(() => editor.runLayout("tb")).not.toThrow();
    // A command given what it cannot take fails as it runs.
    expect(() => editor.applyFormat(null as never)).not.toThrow();
    expect(reports).toEqual([LAYOUT_OUT_OF_RANGE, COMMAND_FAILED]);
    expect(h.get().document).toBe(loaded);
    expect(h.get().dirty).toBe(false);
    expect(h.actions.editor.canUndo()).toBe(false);
  });
});
