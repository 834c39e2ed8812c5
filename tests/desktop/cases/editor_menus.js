// The editor's menus in the window. Edit › Select All with the focus outside
// text fields selects every object of the page, as Ctrl+A does, and no text of
// the interface; in a text field it selects the field's text. The stage's
// context menu writes its shortcuts the way Linux does.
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
