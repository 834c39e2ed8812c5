// The page sees keys first: a key it takes never reaches the menu, a key it
// leaves alone reaches the menu once, and a lone modifier does not loop.
const host = window.__TQ_HOST__;
const menu = [];
let keydowns = 0;
await host.listen("app-menu", (e) => menu.push(e.payload));
document.body.innerHTML = '<input id="field">';
let block = true;
window.addEventListener("keydown", (e) => {
  keydowns++;
  if (block && e.ctrlKey && e.key === "e") e.preventDefault();
});
test.print("MARK blocking");
for (let i = 0; i < 100 && keydowns < 2; i++) await test.sleep(50);
await test.sleep(500);
if (keydowns > 4) return "keys looped: " + keydowns + " keydown events for one Ctrl+E";
if (menu.length !== 0) return "a key the page took reached the menu";
block = false;
const before = keydowns;
test.print("MARK passing");
for (let i = 0; i < 100 && menu.length === 0; i++) await test.sleep(50);
await test.sleep(500);
if (JSON.stringify(menu) !== '["probe-e"]') return "menu events " + JSON.stringify(menu);
if (keydowns - before > 4) return "keys looped after the menu";
document.getElementById("field").focus();
test.print("MARK typing");
for (let i = 0; i < 100 && document.getElementById("field").value !== "a"; i++) await test.sleep(50);
return document.getElementById("field").value === "a" ? "ok" : "typed " + JSON.stringify(document.getElementById("field").value);
