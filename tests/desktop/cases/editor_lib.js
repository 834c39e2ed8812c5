// Put in front of the cases that drive the editor through its test hook: the
// page reloads once with the hook's query (first-run tips kept closed), then
// waits for the hook, `hook`.
if (!location.search.includes("tqtest")) {
  localStorage.setItem("tqorvane.tips.seen", "1");
  location.replace(location.pathname + "?tqtest=1");
  await new Promise(() => {});
}
for (let i = 0; i < 200 && !window.__tqTest; i++) await test.sleep(50);
const hook = window.__tqTest;
if (!hook) return "the editor's test hook is missing";
/** Loads a document of one page, "Page 1" of 1600 by 1100 with a grid, holding `objects`. */
const loadPage = (objects = []) =>
  hook.load({
    format: "tqorvane", version: 1, appVersion: "0.1.4", currentPageId: "p_1",
    pages: [{ id: "p_1", name: "Page 1", width: 1600, height: 1100, background: "#f7f4ee",
              grid: { size: 16, visible: true, snap: true }, guides: true,
              layers: [{ id: "l_1", name: "Layer 1", visible: true, locked: false, objects }] }],
  });
