// Put in front of the cases that drive the editor through its test hook: the
// page reloads once with the hook's query (first-run tips kept closed), then
// waits for the hook. `host` is the bridge, `hook` the editor's test hook.
const host = window.__TQ_HOST__;
if (!location.search.includes("tqtest")) {
  localStorage.setItem("tqorvane.tips.seen", "1");
  location.replace(location.pathname + "?tqtest=1");
  await new Promise(() => {});
}
for (let i = 0; i < 200 && !window.__tqTest; i++) await test.sleep(50);
const hook = window.__tqTest;
if (!hook) return "the editor's test hook is missing";
