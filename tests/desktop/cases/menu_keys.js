// Real key presses in a page without the editor: every accelerator of the menu
// chooses its item when the page leaves the key alone (Zoom In also with
// Ctrl+=, the key that types "+" with Shift, and the keypad's keys as their
// twins on the main keyboard), and none does when the page's
// listener consumes the key. Alt and a letter open each submenu, also from a
// text field, unless the page consumes the key.
await test.blankPage();
const host = window.__TQ_HOST__;
const events = [];
await host.listen("app-menu", (e) => events.push(e.payload));
let consume = false;
window.addEventListener("keydown", (e) => {
  if (consume && (e.ctrlKey || e.metaKey || e.altKey)) e.preventDefault();
});
const KEYS = [
  ["ctrl+n", "file-new"], ["ctrl+o", "file-open"], ["ctrl+s", "file-save"], ["ctrl+shift+s", "file-save-as"],
  ["ctrl+p", "file-print"], ["ctrl+z", "edit-undo"], ["ctrl+shift+z", "edit-redo"], ["ctrl+d", "edit-duplicate"],
  ["ctrl+plus", "view-zoom-in"], ["ctrl+equal", "view-zoom-in"], ["ctrl+minus", "view-zoom-out"], ["ctrl+0", "view-zoom-0"], ["ctrl+1", "view-zoom-fit"],
  ["ctrl+KP_Add", "view-zoom-in"], ["ctrl+KP_Subtract", "view-zoom-out"], ["ctrl+KP_0", "view-zoom-0"], ["ctrl+KP_1", "view-zoom-fit"],
  ["ctrl+shift+bracketright", "arrange-front"], ["ctrl+shift+bracketleft", "arrange-back"],
  ["ctrl+g", "arrange-group"], ["ctrl+shift+g", "arrange-ungroup"], ["ctrl+b", "format-bold"], ["ctrl+i", "format-italic"],
];
const press = async (keys, until = () => false) => {
  test.print("KEYS " + keys);
  for (let i = 0; i < 100 && !until(); i++) await test.sleep(20);
  await test.sleep(300);
};
document.activeElement?.blur();
for (const [keys, id] of KEYS) {
  const before = events.length;
  await press(keys, () => events.length > before);
  if (JSON.stringify(events.slice(before)) !== JSON.stringify([id])) {
    return keys + " sent " + JSON.stringify(events.slice(before)) + ", expected " + id;
  }
}

// Each submenu opens with Alt and its letter (Format with O, as File has F), and
// closes with Escape; the same from a text field, which keeps its text.
const MNEMONICS = [
  ["alt+f", "File"], ["alt+e", "Edit"], ["alt+v", "View"], ["alt+i", "Insert"],
  ["alt+a", "Arrange"], ["alt+o", "Format"], ["alt+w", "Window"], ["alt+h", "Help"],
];
const openMenu = async (want) => {
  let open;
  for (let i = 0; i < 100 && (open = await test.openMenu()) !== want; i++) await test.sleep(20);
  return open;
};
document.body.innerHTML = '<input id="field" value="text">';
const field = document.getElementById("field");
for (const inField of [false, true]) {
  if (inField) field.focus();
  else document.activeElement?.blur();
  for (const [keys, title] of MNEMONICS) {
    const where = inField ? " in a text field" : "";
    test.print("KEYS " + keys);
    const open = await openMenu(title);
    if (open !== title) return keys + where + " opened " + JSON.stringify(open) + ", expected " + title;
    test.print("KEYS Escape");
    if ((await openMenu(null)) !== null) return "Escape left the " + title + " menu open" + where;
  }
}
if (document.activeElement !== field || field.value !== "text") return "the text field changed: " + JSON.stringify(field.value);
if (events.length !== KEYS.length) return "a submenu's letter chose an item: " + JSON.stringify(events.slice(KEYS.length));

consume = true;
document.activeElement?.blur();
await press(KEYS.map(([keys]) => keys).join(" "));
if (events.length !== KEYS.length) return "consumed keys reached the menu: " + JSON.stringify(events.slice(KEYS.length));
await press(MNEMONICS.map(([keys]) => keys).join(" "));
const open = await test.openMenu();
if (open !== null) return "a consumed Alt key opened the " + open + " menu";
return "ok";
