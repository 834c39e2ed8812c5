// File > Close, Window > Close and Ctrl+W ask the window to close the way its
// close button does: the page that listens to the close request holds it.
await test.blankPage();
const host = window.__TQ_HOST__;
let requests = 0;
const events = [];
await host.listen("hostkit://close-requested", () => { requests++; });
await host.listen("app-menu", (e) => events.push(e.payload));
await host.listen("app-exit-requested", () => test.print("UNEXPECTED app-exit-requested"));
const held = async (n) => {
  for (let i = 0; i < 100 && requests < n; i++) await test.sleep(20);
  await test.sleep(200);
  return requests === n;
};
if (!(await test.chooseMenu("File", "Close"))) return "no File > Close";
if (!(await held(1))) return "File > Close made " + requests + " close requests";
if (!(await test.chooseMenu("Window", "Close"))) return "no Window > Close";
if (!(await held(2))) return "Window > Close made " + requests + " close requests";
document.activeElement?.blur();
test.print("KEYS ctrl+w");
if (!(await held(3))) return "Ctrl+W made " + (requests - 2) + " close requests";
await host.invoke("plugin:window|inner_size");
if (events.length) return "closing sent app-menu " + JSON.stringify(events);
return "ok";
