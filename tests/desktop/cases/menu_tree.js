// The menu bar as GTK shows it matches the table; every application item,
// chosen from the menu, reaches the page as its identifier and nothing else;
// the standard editing items act on the focused text field and send nothing.
await test.blankPage();
const host = window.__TQ_HOST__;
const S = "separator";
const TABLE = [
  ["File", [
    ["file-new", "New", "Ctrl+N"], ["file-new-template", "New from Template\u2026"],
    ["file-open", "Open\u2026", "Ctrl+O"], ["file-open-recent", "Open Recent\u2026"], S,
    ["file-save", "Save", "Ctrl+S"], ["file-save-as", "Save As\u2026", "Shift+Ctrl+S"], S,
    ["file-export-png", "Export PNG\u2026"], ["file-export-svg", "Export SVG\u2026"],
    ["file-export-pdf", "Export PDF\u2026"], ["file-print", "Print\u2026", "Ctrl+P"], S,
    [null, "Close", "Ctrl+W"]]],
  ["Edit", [
    ["edit-undo", "Undo", "Ctrl+Z"], ["edit-redo", "Redo", "Shift+Ctrl+Z"], S,
    [null, "Cut", "Ctrl+X"], [null, "Copy", "Ctrl+C"], [null, "Paste", "Ctrl+V"],
    ["edit-duplicate", "Duplicate", "Ctrl+D"], ["edit-delete", "Delete", "BackSpace"],
    [null, "Select All", "Ctrl+A"]]],
  ["View", [
    ["view-zoom-in", "Zoom In", "Ctrl++"], ["view-zoom-out", "Zoom Out", "Ctrl+-"],
    ["view-zoom-0", "Actual Size", "Ctrl+0"], ["view-zoom-fit", "Zoom to Fit", "Ctrl+1"], S,
    ["view-grid", "Show Grid"], ["view-snap", "Snap to Grid"], ["view-guides", "Smart Guides"], S,
    ["view-appearance-light", "Light Appearance"], ["view-appearance-dark", "Dark Appearance"],
    ["view-appearance-system", "System Appearance"], S,
    ["view-palette-velmora", "Theme: Velmora"], ["view-palette-warm", "Theme: Warm"],
    ["view-palette-windows", "Theme: Windows"], ["view-palette-mac", "Theme: Mac"],
    ["view-palette-pineapple", "Theme: Pineapple"], ["view-palette-matrix", "Theme: Matrix"],
    ["view-palette-miami", "Theme: Miami"]]],
  ["Insert", [
    ["insert-rect", "Rectangle"], ["insert-round-rect", "Rounded Rectangle"], ["insert-ellipse", "Ellipse"],
    ["insert-diamond", "Diamond"], ["insert-text", "Text"], ["insert-connector", "Connector"], S,
    ["insert-page", "Page"]]],
  ["Arrange", [
    ["arrange-front", "Bring to Front", "Shift+Ctrl+]"], ["arrange-back", "Send to Back", "Shift+Ctrl+["], S,
    ["arrange-group", "Group", "Ctrl+G"], ["arrange-ungroup", "Ungroup", "Shift+Ctrl+G"], S,
    ["arrange-align-left", "Align Left"], ["arrange-align-center", "Align Center"],
    ["arrange-align-right", "Align Right"], ["arrange-align-top", "Align Top"],
    ["arrange-align-middle", "Align Middle"], ["arrange-align-bottom", "Align Bottom"],
    ["arrange-distribute-h", "Distribute Horizontally"], ["arrange-distribute-v", "Distribute Vertically"], S,
    ["arrange-layout-tb", "Auto-Layout: Top to Bottom"], ["arrange-layout-lr", "Auto-Layout: Left to Right"],
    ["arrange-layout-mind", "Auto-Layout: Mind Map"]]],
  ["Format", [
    ["format-bold", "Bold", "Ctrl+B"], ["format-italic", "Italic", "Ctrl+I"], S,
    ["format-connector-straight", "Straight Connector"], ["format-connector-elbow", "Elbow Connector"],
    ["format-connector-curve", "Curve Connector"]]],
  ["Window", [[null, "Minimize", "Ctrl+M"], [null, "Zoom"], S, [null, "Close", "Ctrl+W"]]],
  ["Help", [["help-tips", "Show Tips"], ["help-account", "Haldenor Account\u2026"], ["help-about", "About TQ Orvane"]]],
];

// 1. The tree as shown.
const shown = (await test.menuBar()).map((sub) => [
  sub.title,
  sub.entries.map((e) => (e.separator ? S : [e.label, ...e.accelerators])),
]);
const expected = TABLE.map(([title, entries]) => [
  title,
  entries.map((e) => (e === S ? S : [e[1], ...(e[2] ? [e[2]] : [])])),
]);
if (JSON.stringify(shown) !== JSON.stringify(expected)) {
  return "menu bar differs:\n" + JSON.stringify(shown) + "\nexpected:\n" + JSON.stringify(expected);
}
const bar = await test.menuBar();
if (bar.some((s) => !s.enabled || s.entries.some((e) => !e.separator && (!e.enabled || e.check || e.submenu)))) {
  return "a submenu or item is disabled, checkable or has a submenu";
}
const items = TABLE.flatMap(([title, entries]) => entries.filter((e) => e !== S && e[0]).map((e) => [title, ...e]));
const counts = [items.length, TABLE.flatMap(([, e]) => e).filter((e) => e === S).length,
                TABLE.flatMap(([, e]) => e).filter((e) => e !== S && !e[0]).length];
if (JSON.stringify(counts) !== "[61,13,8]") return "items, separators, standard items: " + counts;

// 2. Each application item chosen from the menu reaches the page once, as its identifier.
const events = [];
await host.listen("app-menu", (e) => events.push(e.payload));
for (const [title, id, label] of items) {
  const before = events.length;
  if (!(await test.chooseMenu(title, label))) return "no menu item " + title + " > " + label;
  for (let i = 0; i < 100 && events.length === before; i++) await test.sleep(10);
  if (events.length !== before + 1 || events[before] !== id) {
    return title + " > " + label + " sent " + JSON.stringify(events.slice(before)) + ", expected " + id;
  }
}

// 3. The standard editing items act on the focused field and send no identifier.
document.body.insertAdjacentHTML("beforeend", '<input id="one" value="hello"><input id="two" value="">');
const one = document.getElementById("one");
const two = document.getElementById("two");
const choose = async (item) => {
  await test.chooseMenu("Edit", item);
  await test.sleep(300);
};
one.focus();
await choose("Select All");
if (one.selectionStart !== 0 || one.selectionEnd !== 5) return "Select All selected " + one.selectionStart + ".." + one.selectionEnd;
await choose("Copy");
two.focus();
await choose("Paste");
if (two.value !== "hello") return "Paste gave " + JSON.stringify(two.value);
one.focus();
one.select();
await choose("Cut");
if (one.value !== "") return "Cut left " + JSON.stringify(one.value);
await test.sleep(300);
if (events.length !== items.length) return "a standard item sent " + JSON.stringify(events.slice(items.length));
test.print("MARK chose " + events.length);
return "ok";
