// Real key presses in the editor: keys that the page consumes act there and
// never reach the menu; a key it leaves alone goes through the menu item and
// comes back to the frame as its identifier; Backspace in a focused text field
// edits the text and deletes no shape; Alt and a letter open a menu and leave
// the tool, the selection and the document as they were.
const events = [];
await host.listen("app-menu", (e) => events.push(e.payload));
// The frame carries out menu choices once it listens to them.
await test.untilListening("app-menu");

const shape = (id, x) => ({
  type: "shape", id, kind: "rect", x, y: 100, w: 140, h: 64, rotation: 0, text: "",
  style: { fill: "#eef3fb", stroke: "#16397a", strokeWidth: 1.75, fontFamily: "system-ui", fontSize: 13,
           fontWeight: 500, fontStyle: "normal", color: "#12233f", align: "center" },
});
loadPage([shape("s_a", 100), shape("s_b", 400)]);
const objects = () => hook.state().document.pages[0].layers.flatMap((l) => l.objects).map((o) => o.id);
// Sends keys through the X server and waits until the page has seen each of them and `until` holds.
let seen = 0;
window.addEventListener("keydown", (e) => {
  if (!["Control", "Shift", "Alt", "Meta"].includes(e.key)) seen++;
}, true);
const press = async (keys, until = () => true) => {
  const want = seen + keys.split(" ").length;
  test.print("KEYS " + keys);
  for (let i = 0; i < 500 && !(seen >= want && until()); i++) await test.sleep(20);
  await test.sleep(300);
};
document.activeElement?.blur();

// The native window follows the page's title, which the frame sets from the file name.
const title = "Test.tqorvane \u2014 TQ Orvane";
for (let i = 0; i < 100 && (await test.windowTitle()) !== title; i++) await test.sleep(20);
if ((await test.windowTitle()) !== title) return "window title " + JSON.stringify(await test.windowTitle());

// Keys the page consumes.
await press("ctrl+a", () => hook.state().selection.length === 2);
if (hook.state().selection.length !== 2) return "Ctrl+A selected " + JSON.stringify(hook.state().selection);
await press("ctrl+d", () => objects().length === 4);
if (objects().length !== 4) return "Ctrl+D left " + JSON.stringify(objects());
await press("ctrl+z", () => objects().length === 2);
if (objects().length !== 2) return "Ctrl+Z left " + JSON.stringify(objects());
await press("ctrl+shift+z", () => objects().length === 4);
if (objects().length !== 4) return "Ctrl+Shift+Z left " + JSON.stringify(objects());
await press("ctrl+z", () => objects().length === 2);
await press("ctrl+g ctrl+shift+g");
if (events.length !== 0) return "keys the page consumed also reached the menu: " + JSON.stringify(events);

// A key the page leaves alone: Ctrl+Plus chooses View > Zoom In, which the frame carries out.
const zoom = hook.state().zoom;
await press("ctrl+plus", () => hook.state().zoom > zoom);
if (JSON.stringify(events) !== '["view-zoom-in"]') return "Ctrl+Plus sent " + JSON.stringify(events);
if (!(hook.state().zoom > zoom)) return "the zoom stayed " + hook.state().zoom;
// Ctrl+= does the same: "+" is that key with Shift.
const zoomed = hook.state().zoom;
await press("ctrl+equal", () => hook.state().zoom > zoomed);
if (JSON.stringify(events) !== '["view-zoom-in","view-zoom-in"]') return "Ctrl+= sent " + JSON.stringify(events);
if (!(hook.state().zoom > zoomed)) return "Ctrl+= left the zoom at " + hook.state().zoom;
// The keypad's +, - and 0 with Ctrl do what their twins on the main keyboard do.
for (const [keys, zoomTo] of [
  ["ctrl+KP_Add", (z) => Math.min(3, z + 0.1)], ["ctrl+KP_Subtract", (z) => Math.max(0.25, z - 0.1)],
  ["ctrl+KP_Subtract", (z) => Math.max(0.25, z - 0.1)], ["ctrl+KP_0", () => 1],
]) {
  const want = zoomTo(hook.state().zoom);
  await press(keys, () => Math.abs(hook.state().zoom - want) < 1e-9);
  if (Math.abs(hook.state().zoom - want) >= 1e-9) return keys + " left the zoom at " + hook.state().zoom + ", expected " + want;
}
if (events.length !== 6) return "the keypad's keys sent " + JSON.stringify(events.slice(2));

// Backspace in a focused text field edits the text; the selected shapes stay.
await press("ctrl+a", () => hook.state().selection.length === 2);
document.body.insertAdjacentHTML("beforeend", '<input id="field" value="abc">');
const field = document.getElementById("field");
field.focus();
field.setSelectionRange(3, 3);
await press("BackSpace", () => field.value === "ab");
if (field.value !== "ab") return "Backspace in the field gave " + JSON.stringify(field.value);
if (objects().length !== 2) return "Backspace in a text field deleted shapes: " + JSON.stringify(objects());
// Outside text fields Backspace deletes the selection, in the page and not through the menu.
field.remove();
if (hook.state().selection.length !== 2) return "the selection was lost: " + JSON.stringify(hook.state().selection);
await press("BackSpace", () => objects().length === 0);
if (objects().length !== 0) return "Backspace outside text fields left " + JSON.stringify(objects());
if (events.length !== 6) return "unexpected menu events " + JSON.stringify(events);

// Alt and a letter open that letter's menu and do nothing in the page: the tool letters among them
// (V, H) leave the tool, and no key changes the selection or the document.
loadPage([shape("s_a", 100), shape("s_b", 400)]);
await press("ctrl+a", () => hook.state().selection.length === 2);
await press("l", () => hook.state().tool === "connector");
const before = hook.state();
if (before.tool !== "connector") return "l chose the tool " + before.tool;
const openMenu = async (want) => {
  let open;
  for (let i = 0; i < 100 && (open = await test.openMenu()) !== want; i++) await test.sleep(20);
  return open;
};
for (const [keys, title] of [
  ["alt+f", "File"], ["alt+e", "Edit"], ["alt+v", "View"], ["alt+i", "Insert"],
  ["alt+a", "Arrange"], ["alt+o", "Format"], ["alt+w", "Window"], ["alt+h", "Help"],
]) {
  test.print("KEYS " + keys);
  const open = await openMenu(title);
  test.print("KEYS Escape");
  const closed = await openMenu(null);
  const now = hook.state();
  if (open !== title) return keys + " opened " + JSON.stringify(open) + ", expected " + title;
  if (closed !== null) return "Escape left the " + title + " menu open";
  if (now.tool !== "connector") return keys + " chose the tool " + now.tool;
  if (JSON.stringify(now.selection) !== JSON.stringify(before.selection)) return keys + " changed the selection to " + JSON.stringify(now.selection);
  if (now.document !== before.document || now.dirty !== before.dirty) return keys + " changed the document";
}
if (events.length !== 6) return "a menu's letter chose an item: " + JSON.stringify(events.slice(6));
return "ok";
