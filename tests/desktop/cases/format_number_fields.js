// The format panel's number fields retyped with real clicks and keys: a field
// cleared with Ctrl+A and Backspace shows nothing (while the document takes
// the fallback), the digits then typed show as typed and reach the document,
// an arrow key steps from what is shown, and a field that loses the focus
// shows the document's value again.
loadPage([{
  type: "shape", id: "s_a", kind: "rect", x: 200, y: 100, w: 140, h: 64, rotation: 0, text: "Label",
  style: { fill: "#eef3fb", stroke: "#16397a", strokeWidth: 2.5, fontFamily: "system-ui", fontSize: 13,
           fontWeight: 500, fontStyle: "normal", color: "#12233f", align: "center" },
}]);
await until(() => $(".doc-title-name")?.textContent === "Test.tqorvane", "the loaded document on screen");
const style = () => hook.state().document.pages[0].layers[0].objects[0].style;

let seen = 0;
window.addEventListener("keydown", (e) => {
  if (!["Control", "Shift", "Alt", "Meta"].includes(e.key)) seen++;
}, true);
let clicks = 0;
window.addEventListener("click", () => clicks++, true);

// Where the page lies on the screen: a real pointer move, seen by the page.
let origin = null;
window.addEventListener("pointermove", (e) => (origin ??= { x: e.clientX, y: e.clientY }), true);
test.print("POINTER 700 500");
await until(() => origin, "a real pointer move");
const at = (x, y) => `${Math.round(x + 700 - origin.x)} ${Math.round(y + 500 - origin.y)}`;
/** A real click at the middle of an element. */
async function click(element, what) {
  const box = element.getBoundingClientRect();
  const want = clicks + 1;
  test.print("CLICK " + at(box.left + box.width / 2, box.top + box.height / 2));
  await until(() => clicks >= want, "the click on " + what);
}

// A real click on the shape selects it.
const { zoom, pan } = hook.state();
const canvas = $(".orvane-canvas").getBoundingClientRect();
test.print("CLICK " + at(canvas.left + pan.x + 270 * zoom, canvas.top + pan.y + 132 * zoom));
await until(() => JSON.stringify(hook.state().selection) === '["s_a"]', "the shape selected");

const field = (label) => [...document.querySelectorAll(".format-panel label")].find((l) => l.firstChild?.textContent === label)?.querySelector("input");

// Each step: keys pressed ("TYPE" types its text), then what the field shows and what the document holds.
const FIELDS = [
  ["Font size", "fontSize", [
    ["ctrl+a BackSpace", "", 13],
    ["TYPE 20", "20", 20],
    ["Up", "21", 21],
    ["ctrl+a BackSpace", "", 13],
    ["TYPE 9", "9", 9],
    ["Down", "8", 8],
    ["ctrl+a BackSpace", "", 13],
  ], "13"],
  ["Line width", "strokeWidth", [
    ["ctrl+a BackSpace", "", 0],
    ["TYPE -5", "-5", 0],
    ["ctrl+a TYPE 3", "3", 3],
    ["Up", "3.25", 3.25],
    ["ctrl+a TYPE -5", "-5", 0],
  ], "0"],
];
for (const [label, key, steps, blurred] of FIELDS) {
  const input = field(label);
  check(input, "no field " + label);
  await click(input, label);
  await until(() => document.activeElement === input, label + " to take the focus");
  for (const [keys, shows, holds] of steps) {
    const typed = keys.includes("TYPE ") ? keys.slice(keys.indexOf("TYPE ") + 5) : "";
    const pressed = keys.includes("TYPE ") ? keys.slice(0, keys.indexOf("TYPE ")).trim() : keys;
    const want = seen + (pressed ? pressed.split(" ").length : 0) + typed.length;
    if (pressed) test.print("KEYS " + pressed);
    if (typed) test.print("TYPE 60 " + typed);
    const now = () => field(label);
    await until(() => seen >= want && now()?.value === shows && style()[key] === holds,
      () => `${label} after ${keys}: shows ${JSON.stringify(now()?.value)} (want ${JSON.stringify(shows)}), ` +
        `the document holds ${style()[key]} (want ${holds})`);
    check(document.activeElement === now(), `${label} lost the focus after ${keys}`);
  }
  // Leaving the field shows the document's value.
  test.print("KEYS Tab");
  await until(() => document.activeElement !== field(label) && field(label).value === blurred,
    () => `${label} after leaving it: shows ${JSON.stringify(field(label).value)} (want ${blurred})`);
}
check(style().fontSize === 13 && style().strokeWidth === 0, "the document's style at the end " + JSON.stringify(style()));
return "ok";
