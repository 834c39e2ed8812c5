// Real key presses in the editor's text fields: the shape's in-place editor,
// the format panel, a layer's name and the rename dialog. The editing keys
// (undo, redo, select all, copy, cut, paste, Backspace, Delete) edit the
// field's text and choose no menu item, nor do Backspace and Delete in a
// read-only field; Ctrl+S, which a text field has no use for, still reaches the
// menu (the driver cancels the save dialog it opens).
const events = [];
await host.listen("app-menu", (e) => events.push(e.payload));
await test.untilListening("app-menu");

loadPage([{
  type: "shape", id: "s_a", kind: "rect", x: 200, y: 100, w: 140, h: 64, rotation: 0, text: "",
  style: { fill: "#eef3fb", stroke: "#16397a", strokeWidth: 1.75, fontFamily: "system-ui", fontSize: 13,
           fontWeight: 500, fontStyle: "normal", color: "#12233f", align: "center" },
}]);
await until(() => $(".doc-title-name")?.textContent === "Test.tqorvane", "the loaded document on screen");
const layers = () => hook.state().document.pages[0].layers;
const shapeText = () => layers()[0].objects[0].text;

// An edit made before, which undo in a text field must leave alone.
[...document.querySelectorAll(".layer-list .text-btn")].find((b) => b.textContent === "Add").click();
await until(() => layers().length === 2, "the added layer");

let seen = 0;
window.addEventListener("keydown", (e) => {
  if (!["Control", "Shift", "Alt", "Meta"].includes(e.key)) seen++;
}, true);
/** Presses keys through the X server; waits until the page has seen them all and `cond` holds. */
async function press(keys, cond, what) {
  const want = seen + keys.split(" ").length;
  test.print("KEYS " + keys);
  await until(() => seen >= want && cond(), () => what + " after " + keys);
}
const doubleClick = (element, x = 0, y = 0) =>
  element.dispatchEvent(new MouseEvent("dblclick", { bubbles: true, clientX: x, clientY: y }));

const FIELDS = [
  ["the shape's text editor", async () => {
    const { zoom, pan } = hook.state();
    const box = $(".orvane-canvas").getBoundingClientRect();
    doubleClick($(".orvane-canvas"), box.left + pan.x + 270 * zoom, box.top + pan.y + 132 * zoom);
    return until(() => $("textarea.shape-editor"), "the shape's text editor");
  }],
  // Focusing the panel ends the shape's edit, which puts the edited text into the panel.
  ["the format panel's text", async () => {
    const field = await until(() => $(".format-panel textarea"), "the format panel");
    field.focus();
    return until(() => field.value === shapeText() && field, "the panel to show the edited text");
  }],
  ["a layer's name", () => $('.layer-row input[aria-label="Layer name"]')],
  ["the rename dialog's field", () => {
    doubleClick($(".page-tab"));
    return until(() => $(".prompt-field"), "the rename dialog");
  }],
];
const finals = [];
for (const [name, open] of FIELDS) {
  const field = await open();
  field.focus();
  const start = field.value;
  field.setSelectionRange(start.length, start.length);
  const holds = (text) => () => field.value === text;
  await press("x y z", holds(start + "xyz"), name + " to hold the typed text");
  await press("ctrl+z", holds(start), name + " to undo the typing");
  check(document.activeElement === field, name + " lost the focus to Ctrl+Z");
  if (name === "the shape's text editor") {
    // Nothing more to undo in the field: the added layer stays (checked at the end).
    await press("ctrl+z", holds(start), name + " to stay as it was");
  }
  await press("ctrl+shift+z", holds(start + "xyz"), name + " to redo the typing");
  await press("ctrl+a", () => field.selectionStart === 0 && field.selectionEnd === field.value.length, name + " to select its text");
  await press("ctrl+c ctrl+x", holds(""), name + " to cut its text");
  const twice = start + "xyz" + start + "xyz";
  await press("ctrl+v ctrl+v", holds(twice), name + " to paste the text twice");
  await press("BackSpace Home Delete", holds(twice.slice(1, -1)), name + " to delete its last and first letter");
  finals.push(field.value);
}
// The rename dialog is left as it was; the layer name and the shape's text hold what was typed.
await press("Escape", () => !$(".prompt-field"), "the rename dialog to close");
check(hook.state().document.pages[0].name === "Page 1", "the cancelled rename changed the page: " + hook.state().document.pages[0].name);
check(shapeText() === finals[1], "the shape's text is " + JSON.stringify(shapeText()) + ", the panel shows " + JSON.stringify(finals[1]));
check(layers().some((l) => l.name === finals[2]), "the layer names are " + JSON.stringify(layers().map((l) => l.name)));

// A read-only field: the web view leaves Backspace and Delete unused there, and still neither
// chooses a menu item (Backspace would be the menu's Delete).
const fixed = Object.assign(document.createElement("input"), { readOnly: true, value: "fixed" });
document.body.append(fixed);
fixed.focus();
fixed.setSelectionRange(0, 5);
await press("BackSpace Delete", () => true, "the read-only field's keys");
check(fixed.value === "fixed", "the read-only field changed: " + fixed.value);
fixed.remove();

// Ctrl+S in a text field still saves, through the menu; every key before it has been through by then.
$('.layer-row input[aria-label="Layer name"]').focus();
await press("ctrl+s", () => events.length > 0, "the menu's Save");
check(JSON.stringify(events) === '["file-save"]', "menu items chosen: " + JSON.stringify(events));
check(layers().length === 2, "the added layer was undone");
return "ok";
