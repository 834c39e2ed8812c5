// Real key presses in a page without the editor: every accelerator of the menu
// chooses its item when the page leaves the key alone (Zoom In also with
// Ctrl+=, the key that types "+" with Shift), and none does when the page's
// listener consumes the key.
await test.blankPage();
const host = window.__TQ_HOST__;
const events = [];
await host.listen("app-menu", (e) => events.push(e.payload));
let consume = false;
window.addEventListener("keydown", (e) => {
  if (consume && (e.ctrlKey || e.metaKey)) e.preventDefault();
});
const KEYS = [
  ["ctrl+n", "file-new"], ["ctrl+o", "file-open"], ["ctrl+s", "file-save"], ["ctrl+shift+s", "file-save-as"],
  ["ctrl+p", "file-print"], ["ctrl+z", "edit-undo"], ["ctrl+shift+z", "edit-redo"], ["ctrl+d", "edit-duplicate"],
  ["ctrl+plus", "view-zoom-in"], ["ctrl+equal", "view-zoom-in"], ["ctrl+minus", "view-zoom-out"], ["ctrl+0", "view-zoom-0"], ["ctrl+1", "view-zoom-fit"],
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
consume = true;
await press(KEYS.map(([keys]) => keys).join(" "));
if (events.length !== KEYS.length) return "consumed keys reached the menu: " + JSON.stringify(events.slice(KEYS.length));
return "ok";
