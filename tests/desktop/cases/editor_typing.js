// Real typing into a new shape's text, 60 characters at 50 a second, then at
// once a real click on the toolbar's Select: the shape holds every character,
// and no letter typed into the field acts as a tool key ("h", "l" and "t"
// are among them), however late the window hands it to the page.
const TEXT = "alpha beta gamma delta epsilon zeta eta theta iota kappa hlt";
check(TEXT.length === 60, "the text has " + TEXT.length + " characters");
loadPage([]);
hook.menu("insert-rect");

// Every key and click the page is handed, counted before anything else sees them.
let keys = 0;
let clicks = 0;
window.addEventListener("keydown", (e) => {
  if (!["Control", "Shift", "Alt", "Meta"].includes(e.key)) keys++;
}, true);
window.addEventListener("click", () => clicks++, true);

// Where the page lies on the screen: a real pointer move, seen by the page.
let seen = null;
window.addEventListener("pointermove", (e) => (seen ??= { x: e.clientX, y: e.clientY }), true);
test.print("POINTER 700 500");
await until(() => seen, "a real pointer move");
const at = (x, y) => `${Math.round(x + 700 - seen.x)} ${Math.round(y + 500 - seen.y)}`;

// A click with the rectangle tool draws a shape and opens its text editor.
const canvas = $(".orvane-canvas").getBoundingClientRect();
test.print("CLICK " + at(canvas.left + 300, canvas.top + 200));
await until(() => clicks === 1 && document.activeElement?.matches("textarea.shape-editor"), "the text editor of the new shape");
const id = hook.state().editingId;
const select = [...document.querySelectorAll(".orvane-toolbar button")].find((b) => b.textContent === "Select").getBoundingClientRect();

test.print("TYPE 20 " + TEXT);
test.print("CLICK " + at(select.left + select.width / 2, select.top + select.height / 2));
await until(() => keys === TEXT.length && clicks >= 2, () => `every key (${keys} of ${TEXT.length}) and the click`);
check(hook.state().editingId === null, "the text editor is still open");
const shape = hook.state().document.pages[0].layers[0].objects.find((o) => o.id === id);
check(shape?.text === TEXT, "the shape holds " + JSON.stringify(shape?.text));
check(hook.state().tool === "select", "the tool is " + hook.state().tool);
return "ok";
