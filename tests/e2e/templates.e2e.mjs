// Starting from each template through the title bar's "Templates" button and
// the template dialog: the shapes and connectors that land on the page, the
// document's name, its unsaved state and the status line.
import assert from "node:assert/strict";
import { test } from "node:test";
import { currentObjects, editorState, openEditor } from "./harness.mjs";

const P = "#eef3fb";
const W = "#ffffff";
const RR = "round-rect";

// [kind, text, x, y, w, h, fill] per shape, [from, to, label] per connector (1-based shape numbers).
const TEMPLATES = [
  {
    name: "Org chart",
    kind: "elbow",
    shapes: [
      [RR, "Director", 430, 40, 200, 64, W],
      [RR, "Operations", 120, 180, 180, 64, P],
      [RR, "Hiring", 440, 180, 180, 64, P],
      [RR, "Client team", 760, 180, 180, 64, P],
      [RR, "Coordinator", 40, 330, 160, 56, W],
      [RR, "Coordinator", 220, 330, 160, 56, W],
      [RR, "Recruiter", 400, 330, 160, 56, W],
      [RR, "Recruiter", 580, 330, 160, 56, W],
      [RR, "Account lead", 720, 330, 160, 56, W],
      [RR, "Account lead", 900, 330, 160, 56, W],
    ],
    links: [[1, 2], [1, 3], [1, 4], [2, 5], [2, 6], [3, 7], [3, 8], [4, 9], [4, 10]],
  },
  {
    name: "Process flow",
    kind: "elbow",
    shapes: [
      ["stadium", "Start", 40, 200, 140, 56, W],
      [RR, "Receive request", 240, 200, 160, 56, P],
      ["diamond", "Complete?", 460, 174, 160, 108, P],
      [RR, "Revise", 460, 360, 160, 56, P],
      [RR, "Approve", 700, 200, 160, 56, P],
      ["document", "Send notice", 920, 194, 160, 68, P],
      ["stadium", "Done", 1140, 200, 140, 56, W],
    ],
    links: [[1, 2], [2, 3], [3, 5, "Yes"], [3, 4, "No"], [4, 2], [5, 6], [6, 7]],
  },
  {
    name: "Recruiting pipeline",
    kind: "straight",
    shapes: [
      ...["Sourced", "Screened", "Interview", "Submitted", "Offer", "Placed"].map((t, i) => [RR, t, 40 + 190 * i, 60, 170, 56, i === 5 ? "#ffe3c2" : W]),
      ["note", "Morgan T.\nOps manager", 40, 180, 170, 120, "#fff4d6"],
      ["note", "Kim D.\nSafety lead", 230, 180, 170, 120, "#fff4d6"],
      ["note", "Drew N.\nSuperintendent", 420, 180, 170, 120, "#fff4d6"],
      ["note", "Casey M.\nProject engineer", 610, 180, 170, 120, "#fff4d6"],
    ],
    links: [[1, 2], [2, 3], [3, 4], [4, 5], [5, 6]],
  },
  {
    name: "Mind map",
    kind: "curve",
    shapes: [
      ["cloud", "Idea", 520, 260, 200, 100, W],
      [RR, "People", 160, 80, 160, 56, P],
      [RR, "Process", 920, 80, 160, 56, P],
      [RR, "Tools", 160, 480, 160, 56, P],
      [RR, "Risks", 920, 480, 160, 56, P],
      ["rect", "Roles", 40, 20, 130, 44, P],
      ["rect", "Skills", 40, 140, 130, 44, P],
      ["rect", "Steps", 1070, 20, 130, 44, P],
      ["rect", "Timing", 1070, 140, 130, 44, P],
      ["rect", "Software", 40, 430, 130, 44, P],
      ["rect", "Files", 40, 550, 130, 44, P],
      ["rect", "Blockers", 1070, 430, 130, 44, P],
      ["rect", "Fallbacks", 1070, 550, 130, 44, P],
    ],
    links: [[1, 2], [1, 3], [1, 4], [1, 5], [2, 6], [2, 7], [3, 8], [3, 9], [4, 10], [4, 11], [5, 12], [5, 13]],
  },
];

async function openTemplates(page) {
  await page.getByRole("button", { name: "Templates", exact: true }).click();
  const dialog = page.getByRole("dialog", { name: "New from template" });
  await dialog.waitFor();
  return dialog;
}

test("the template dialog lists the four templates with their descriptions; Cancel and the backdrop close it unchanged", async () => {
  const { page, close } = await openEditor();
  try {
    const before = await editorState(page);
    const dialog = await openTemplates(page);
    assert.deepEqual(await dialog.locator(".template-item").allInnerTexts(), [
      "Org chart\nA simple office structure you can rename.",
      "Process flow\nA start-to-finish flowchart with a decision.",
      "Recruiting pipeline\nStages from sourced to placed, plus a few cards.",
      "Mind map\nA central idea with branches and notes.",
    ]);
    await dialog.getByRole("button", { name: "Cancel" }).click();
    assert.equal(await page.locator(".templates-dialog").count(), 0);
    await openTemplates(page);
    await page.mouse.click(5, 400);
    assert.equal(await page.locator(".templates-dialog").count(), 0);
    const after = await editorState(page);
    assert.equal(after.document.currentPageId, before.document.currentPageId);
    assert.equal(after.fileName, "Untitled.tqorvane");
  } finally {
    await close();
  }
});

test("each template, chosen in the dialog, puts its shapes and connectors on a new unsaved document", async () => {
  const { page, close } = await openEditor();
  try {
    for (const t of TEMPLATES) {
      const dialog = await openTemplates(page);
      await dialog.getByRole("button", { name: t.name }).click();
      // The previous template's document has unsaved changes: the question comes first.
      if (t !== TEMPLATES[0]) await page.locator(".unsaved-backdrop").getByRole("button", { name: "Don't Save" }).click();
      await page.locator(".templates-dialog").waitFor({ state: "detached" });

      const s = await editorState(page);
      assert.equal(s.fileName, `${t.name}.tqorvane`);
      assert.equal(s.path, null);
      assert.equal(s.dirty, true);
      assert.deepEqual([s.zoom, s.pan, s.selection], [1, { x: 48, y: 32 }, []]);
      assert.equal(s.document.pages.length, 1);
      assert.equal(s.document.pages[0].name, t.name);
      assert.deepEqual(s.document.pages[0].layers.map((l) => l.name), ["Layer 1"]);
      assert.equal(await page.locator(".status-copy").innerText(), `Started ${t.name}.tqorvane`);
      assert.equal(await page.locator(".doc-title-name").innerText(), `${t.name}.tqorvane`);

      const objects = await currentObjects(page);
      const shapes = objects.filter((o) => o.type === "shape");
      const connectors = objects.filter((o) => o.type === "connector");
      assert.deepEqual(objects.map((o) => o.type), [...t.shapes.map(() => "shape"), ...t.links.map(() => "connector")]);
      assert.deepEqual(shapes.map((o) => [o.kind, o.text, o.x, o.y, o.w, o.h, o.style.fill]), t.shapes);
      for (const o of shapes) assert.equal(o.style.fontWeight, o.kind === "note" ? 500 : 600);
      const number = new Map(shapes.map((o, i) => [o.id, i + 1]));
      assert.deepEqual(
        connectors.map((c) => [number.get(c.from.shapeId), number.get(c.to.shapeId), c.label]),
        t.links.map(([a, b, label = ""]) => [a, b, label]),
      );
      for (const c of connectors) assert.deepEqual([c.kind, c.startArrow, c.endArrow], [t.kind, "none", "arrow"]);

      // Drawn on the canvas as well.
      assert.equal(await page.locator(".orvane-canvas [data-shape-id]").count(), t.shapes.length);
      assert.equal(await page.locator(".orvane-canvas [data-connector-id]").count(), t.links.length);
    }
  } finally {
    await close();
  }
});
