// Automatic layout in the real window, chosen from the native Arrange menu:
// a document whose ids are JavaScript's own names is laid out in every mode
// and exported in every format from the File menu, then an ordinary document
// exports (the test host answers the save dialogs; drive.py checks the files);
// a layout that cannot be done says why in the status line; a page of 12,500
// shapes in a ring of 12,500 connectors is laid out.
await test.untilListening("app-menu");

const status = () => $(".status-copy")?.textContent ?? "";
const style = { fill: "#eef3fb", stroke: "#16397a", strokeWidth: 1.75, fontFamily: "sans-serif", fontSize: 13, fontWeight: 500,
                fontStyle: "normal", color: "#12233f", align: "center" };
const lineStyle = { stroke: "#16397a", strokeWidth: 1.75, fontFamily: "sans-serif", fontSize: 12, color: "#12233f" };
const shape = (id, x, y, w = 140, h = 64, extra = {}) => ({ type: "shape", id, kind: "rect", x, y, w, h, rotation: 0, text: id, style, ...extra });
const link = (id, from, to) => ({ type: "connector", id, kind: "straight", from: { shapeId: from, port: "auto" }, to: { shapeId: to, port: "auto" },
                                  startArrow: "none", endArrow: "arrow", label: "", style: lineStyle });
const shapes = () => hook.state().document.pages[0].layers[0].objects.filter((o) => o.type === "shape");
const centre = (s, axis) => (axis === "x" ? s.x + s.w / 2 : s.y + s.h / 2);
const intact = () => {
  const o = {};
  return o.constructor === Object && typeof o.toString === "function" && typeof o.hasOwnProperty === "function" && typeof o.valueOf === "function";
};
const LAYOUTS = [["Auto-Layout: Top to Bottom", "y"], ["Auto-Layout: Left to Right", "x"], ["Auto-Layout: Mind Map", "x"]];

// Chooses the item and waits until the document or the status line changes.
async function layout(label) {
  const before = [hook.state().document, status()];
  check(await test.chooseMenu("Arrange", label), "no menu item Arrange > " + label);
  await until(() => hook.state().document !== before[0] || status() !== before[1], "the layout " + label, 90000);
}
async function exportAs(id, label) {
  const before = status();
  check(await test.chooseMenu("File", label), "no menu item File > " + label);
  // The status line is blank while the save dialog is open, then names the export's progress.
  await until(() => status() !== before && /^(Exported|Could not)/.test(status()), "the export " + label, 90000);
  test.print("STATUS " + id + " " + status());
}
async function exportAll(name) {
  await exportAs(name + ".svg", "Export SVG\u2026");
  await exportAs(name + ".png", "Export PNG\u2026");
  await exportAs(name + ".pdf", "Export PDF\u2026");
}

// Ids, a group id and a connector id that are JavaScript's own names; the flow runs
// "__proto__", "toString", "constructor", and "valueOf" stands apart.
loadPage([shape("__proto__", 100, 100), shape("constructor", 400, 100, 140, 64, { groupId: "toString" }),
          shape("toString", 700, 100), shape("valueOf", 1000, 100, 140, 64, { groupId: "toString" }),
          link("hasOwnProperty", "__proto__", "toString"), link("propertyIsEnumerable", "toString", "constructor")]);
for (const [label, axis] of LAYOUTS) {
  await layout(label);
  const byId = new Map(shapes().map((s) => [s.id, s]));
  const along = ["__proto__", "toString", "constructor"].map((id) => centre(byId.get(id), axis));
  check(along[0] < along[1] && along[1] < along[2], label + ": the flow does not run along " + axis + ": " + along);
  check(intact(), label + ": the page's objects changed");
}
await exportAll("names");

// An ordinary document exports after it.
loadPage([shape("s_a", 100, 100), shape("s_b", 400, 300), link("c_ab", "s_a", "s_b")]);
await exportAs("plain.pdf", "Export PDF\u2026");

// Shapes of the largest sizes in a chain: refused with the reason, nothing changes.
loadPage([shape("s_a", 0, 0, 1e308, 1e308), shape("s_b", 0, 0, 1e308, 1e308), shape("s_c", 0, 0, 1e308, 1e308),
          link("c_ab", "s_a", "s_b"), link("c_bc", "s_b", "s_c")]);
const loaded = hook.state().document;
check(await test.chooseMenu("Arrange", LAYOUTS[0][0]), "no Arrange menu");
await until(() => status().startsWith("Could not"), "the refusal in the status line", 90000);
test.print("STATUS refused " + status());
check(hook.state().document === loaded && !hook.canUndo(), "the refused layout changed the document");

// The reader's bounds: 12,500 shapes in a ring of 12,500 connectors, one step per connector along the flow.
const N = 12500;
const ring = [];
for (let i = 0; i < N; i++) ring.push(shape("s" + i, (i % 100) * 200, Math.floor(i / 100) * 120));
for (let i = 0; i < N; i++) ring.push(link("c" + i, "s" + i, "s" + ((i + 1) % N)));
loadPage(ring);
await layout(LAYOUTS[0][0]);
const placed = shapes();
const steps = new Set(placed.slice(1).map((s, i) => Math.round(centre(s, "y") - centre(placed[i], "y"))));
check(JSON.stringify([...steps]) === "[136]", "the ring's steps " + JSON.stringify([...steps].slice(0, 5)));
return "ok";
