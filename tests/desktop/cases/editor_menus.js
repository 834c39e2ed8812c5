// The editor's menus in the window. Edit › Undo and Redo while a shape's text
// is edited bring the text field to the document's text, and typing on writes
// no undone text back. Edit › Select All with the focus outside text fields
// selects every object of the page, as Ctrl+A does, and no text of the
// interface; in a text field it selects the field's text. The stage's context
// menu writes its shortcuts the way Linux does.
const selectAlls = [];
await host.listen("hostkit://select-all", () => selectAlls.push(document.activeElement?.tagName));
await test.untilListening("app-menu");

const shape = (id, x) => ({
  type: "shape", id, kind: "rect", x, y: 100, w: 140, h: 64, rotation: 0, text: "Shape " + id,
  style: { fill: "#eef3fb", stroke: "#16397a", strokeWidth: 1.75, fontFamily: "system-ui", fontSize: 13,
           fontWeight: 500, fontStyle: "normal", color: "#12233f", align: "center" },
});
loadPage([shape("s_a", 100), shape("s_b", 400)]);
await until(() => $(".doc-title-name")?.textContent === "Test.tqorvane", "the loaded document on screen");
const selected = () => JSON.stringify(hook.state().selection);

// Undo and Redo from the menu while the shape's text is edited. Reading the working state would put
// the typed text into the document, so until the menu is chosen the case watches only the fields.
let keys = 0;
window.addEventListener("keydown", (e) => {
  if (!["Control", "Shift", "Alt", "Meta"].includes(e.key)) keys++;
}, true);
const type = async (text, want) => {
  const before = keys;
  test.print("TYPE 20 " + text);
  await until(() => keys === before + text.length && $("textarea.shape-editor")?.value === want,
              () => "the text field to hold " + JSON.stringify(want) + ", is " + JSON.stringify($("textarea.shape-editor")?.value));
};
const textOf = (id) => hook.state().document.pages[0].layers[0].objects.find((o) => o.id === id).text;
const chosen = [];
await host.listen("app-menu", (e) => chosen.push(e.payload));
const fieldShows = async (menu, want) => {
  const before = chosen.length;
  check(await test.chooseMenu("Edit", menu), "no Edit > " + menu);
  await until(() => chosen.length > before, "Edit > " + menu + " to reach the page");
  await until(() => $("textarea.shape-editor")?.value === want,
              () => "the text field shows " + JSON.stringify($("textarea.shape-editor")?.value) + " after Edit > " + menu + ", expected " + JSON.stringify(want));
  check(document.activeElement === $("textarea.shape-editor"), "the text field lost the focus to Edit > " + menu);
  check(textOf("s_a") === want, "Edit > " + menu + " gave the shape the text " + JSON.stringify(textOf("s_a")));
  await until(() => $(".format-panel textarea")?.value === want,
              () => "the format panel to show " + JSON.stringify(want) + ", is " + JSON.stringify($(".format-panel textarea")?.value));
};
{
  const { zoom, pan } = hook.state();
  const box = $(".orvane-canvas").getBoundingClientRect();
  $(".orvane-canvas").dispatchEvent(new MouseEvent("dblclick", { bubbles: true, clientX: box.left + pan.x + 170 * zoom, clientY: box.top + pan.y + 132 * zoom }));
  const field = await until(() => document.activeElement?.matches("textarea.shape-editor") && document.activeElement, "the shape's text editor");
  field.select();
  await type("abc", "abc");
  await fieldShows("Undo", "Shape s_a");
  await fieldShows("Redo", "abc");
  await fieldShows("Undo", "Shape s_a");
  await type("d", "Shape s_ad");
  check(textOf("s_a") === "Shape s_ad", "typing after Edit > Undo gave the shape " + JSON.stringify(textOf("s_a")));
  // Typing on from the undone text is an undo step of its own.
  await fieldShows("Undo", "Shape s_a");
  test.print("KEYS Escape");
  await until(() => !$("textarea.shape-editor"), "Escape to end the text edit");
  check(textOf("s_a") === "Shape s_a", "the shape ends with the text " + JSON.stringify(textOf("s_a")));
}

// Outside text fields: the page's objects, and no text of the interface.
document.activeElement?.blur();
getSelection().removeAllRanges();
await test.chooseMenu("Edit", "Select All");
await until(() => selected() === '["s_a","s_b"]', () => "the shapes to be selected, selection " + selected());
check(getSelection().toString() === "", "Select All selected the interface's text: " + JSON.stringify(getSelection().toString()));
// What the style sheet keeps from being selected as text, whoever asks.
document.execCommand("selectAll");
const selectedText = getSelection().toString();
for (const label of ["Stencils", "Process", "Layers", "Draw a shape"]) {
  check(!selectedText.toLowerCase().includes(label.toLowerCase()), "the interface's label " + label + " is selectable text");
}
getSelection().removeAllRanges();

// In a text field: its text, and nothing for the page.
const field = $('.layer-row input[aria-label="Layer name"]');
field.focus();
field.setSelectionRange(0, 0);
await test.chooseMenu("Edit", "Select All");
await until(() => field.selectionStart === 0 && field.selectionEnd === field.value.length,
            () => "the field's text to be selected, is " + field.selectionStart + ".." + field.selectionEnd);
check(JSON.stringify(selectAlls) === '["BODY"]', "the page was asked to select all " + JSON.stringify(selectAlls));

// The stage's context menu.
field.blur();
const box = $(".orvane-stage").getBoundingClientRect();
$(".orvane-stage").dispatchEvent(new MouseEvent("contextmenu", { bubbles: true, cancelable: true, clientX: box.left + 400, clientY: box.top + 300 }));
await until(() => $(".app-context-menu"), "the context menu");
const shortcuts = [...document.querySelectorAll(".app-context-shortcut")].map((s) => s.textContent);
check(JSON.stringify(shortcuts) === '["Ctrl+D"]', "the context menu's shortcuts are " + JSON.stringify(shortcuts));
check(!$(".app-context-menu").textContent.includes("\u2318"), "the context menu shows the Command sign");
return "ok";
