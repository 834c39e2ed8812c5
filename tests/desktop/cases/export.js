// Export and print through the native File menu in the real window. The
// test host answers the save and print dialogs with drive.py's answers;
// drive.py checks the files. The page reloads once with the test hook, which loads the
// document to export.
const host = window.__TQ_HOST__;
if (!location.search.includes("tqtest")) {
  location.search = "?tqtest=1";
  await new Promise(() => {});
}
for (let i = 0; i < 100 && !window.__tqTest; i++) await test.sleep(50);
if (!window.__tqTest) return "no test hook";

const style = { fill: "#eef3fb", stroke: "#16397a", strokeWidth: 1.75, fontFamily: "sans-serif", fontSize: 16, fontWeight: 500,
                fontStyle: "normal", color: "#12233f", align: "center" };
const lineStyle = { stroke: "#16397a", strokeWidth: 2, fontFamily: "sans-serif", fontSize: 14, color: "#12233f" };
const shape = (id, kind, x, y, w, h, text, fill) => ({ type: "shape", id, kind, x, y, w, h, rotation: 0, text, style: { ...style, fill } });
const link = (id, from, to, kind, label) => ({ type: "connector", id, kind, from: { shapeId: from, port: "auto" }, to: { shapeId: to, port: "auto" },
                                                startArrow: "none", endArrow: "arrow", label, style: lineStyle });
const objects = [
  shape("s_1", "round-rect", 200, 200, 220, 100, "Plan the release", "#fde8e8"),
  shape("s_2", "diamond", 600, 180, 200, 140, "Ready?", "#fff4d6"),
  shape("s_3", "ellipse", 1000, 200, 220, 100, "Ship it", "#e5f6ea"),
  shape("s_4", "note", 600, 600, 200, 160, "Grüße, 中文 & <tags>", "#fff4d6"),
  shape("s_5", "cloud", 1100, 650, 240, 140, "Feedback", "#eef3fb"),
  link("c_1", "s_1", "s_2", "elbow", "draft"),
  link("c_2", "s_2", "s_3", "straight", "yes"),
  link("c_3", "s_2", "s_4", "curve", "no"),
  link("c_4", "s_4", "s_5", "elbow", ""),
];
window.__tqTest.load({
  format: "tqorvane", version: 1, appVersion: "0.1.4", currentPageId: "p_1",
  pages: [{ id: "p_1", name: "Page 1", width: 1600, height: 1100, background: "#ffffff", grid: { size: 16, visible: true, snap: true },
            guides: true, layers: [{ id: "l_1", name: "Layer 1", visible: true, locked: false, objects }] }],
});

// The frame subscribes to menu events a moment after the page loads.
await test.untilListening("app-menu");

const status = () => document.querySelector(".status-copy")?.textContent ?? "";
// An export still at work after a second shows its progress in the status line.
const working = () => status().startsWith("Exporting ");
// The native File menu's items, chosen as a user would.
const LABELS = { "file-export-png": "Export PNG\u2026", "file-export-svg": "Export SVG\u2026",
                 "file-export-pdf": "Export PDF\u2026", "file-print": "Print\u2026" };
// Every text the status line takes from the menu choice on, printed with the final one.
async function choose(id, until, limitMs = 90000) {
  const before = status();
  const line = document.querySelector(".status-copy");
  const texts = [];
  const watch = new MutationObserver(() => texts.at(-1) !== status() && texts.push(status()));
  watch.observe(line, { childList: true, characterData: true, subtree: true });
  if (!(await test.chooseMenu("File", LABELS[id]))) throw new Error("no menu item File > " + LABELS[id]);
  let t = 0;
  for (; t < limitMs && !until(status(), before); t += 100) await test.sleep(100);
  // On a busy machine an export may still be at work when the wait ends.
  for (; t < 90000 && working(); t += 100) await test.sleep(100);
  watch.disconnect();
  test.print("STATUS " + id + " " + status());
  test.print("TEXTS " + id + " " + JSON.stringify(texts));
}
// The final message: the line is blank while the save dialog is open.
const changed = (now, before) => now !== before && now !== "" && !working();

await choose("file-export-png", changed);
await choose("file-export-svg", changed);
await choose("file-export-pdf", changed);
// Cancelled: nothing changes (the dialog is answered within a second).
await choose("file-export-png", () => false, 2500);
await choose("file-export-png", changed); // answered with a path that takes no file

// Printing sets no status; wait for the printed file to be complete.
const dataDir = (await host.invoke("app_data_file", { name: "probe" })).replace(/\/probe$/, "");
const printed = dataDir + "/printed.pdf";
await choose("file-print", () => false, 1000);
let last = -1;
for (let i = 0; i < 600; i++) {
  const st = await host.invoke("file_stat", { path: printed });
  if (st && st.size > 0 && st.size === last) break;
  last = st ? st.size : -1;
  await test.sleep(200);
}
const sheet = document.getElementById("print-sheet");
test.print("SHEET " + (sheet ? sheet.dataset.orientation : "none"));

// A large page (12,000 by 8,000 pixels) takes some seconds: its progress names the chosen file, and
// goes on while the page keeps answering.
const far = [];
for (let i = 0; i < 50; i++) far.push(shape(`f_${i}`, "rect", (i % 10) * 590 + 40, Math.floor(i / 10) * 790 + 40, 200, 100, `Far ${i}`, "#eef3fb"));
window.__tqTest.load({
  format: "tqorvane", version: 1, appVersion: "0.1.4", currentPageId: "p_1",
  pages: [{ id: "p_1", name: "Page 1", width: 6000, height: 4000, background: "#ffffff", grid: { size: 16, visible: true, snap: true },
            guides: true, layers: [{ id: "l_1", name: "Layer 1", visible: true, locked: false, objects: far }] }],
});
await test.sleep(500);
await choose("file-export-png", changed, 180000);
return "ok";
