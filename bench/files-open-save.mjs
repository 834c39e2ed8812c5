// Open and save benchmark: a document of 5,000 shapes and 5,000 connectors
// opened and saved through the real window (native dialog answered by the
// test harness, the bridge, the reader or writer, the editor), against the
// same bytes read and written by `cat` and `cp` in the same run. Also the
// bridge's own share: the bytes read and written through the file commands
// alone, without parsing.
//
//   make build && xvfb-run -a node bench/files-open-save.mjs [runs]
//
// Figures are medians of the runs, in milliseconds; "open" runs from the press
// of the dialog's Open button (reported by the test host) until the status line
// says it opened, "open to drawn" until two frames after that.
import { spawn, spawnSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, statSync, writeFileSync, mkdirSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { strToU8, zipSync } from "fflate";
import { connectorRecord, documentOf, shapeRecord } from "../tests/e2e/harness.mjs";

const root = resolve(new URL("..", import.meta.url).pathname);
const runs = Number(process.argv[2] ?? 5);
const host = join(root, "build/native/tests/desktop/tq_test_host");

if (!process.env.DISPLAY) {
  console.error("No display: run as `xvfb-run -a node bench/files-open-save.mjs`");
  process.exit(2);
}
if (!process.env.DBUS_SESSION_BUS_ADDRESS) {
  // One private session bus for the run, as a desktop session has.
  const { status, stdout, stderr } = spawnSync("dbus-run-session", ["--", process.execPath, ...process.argv.slice(1)], {
    stdio: ["inherit", "pipe", "pipe"],
    encoding: "utf8",
  });
  const own = (text) => text.split("\n").filter((l) => !/^dbus-daemon\[\d+\]|^SpiRegistry daemon/.test(l)).join("\n");
  process.stdout.write(own(stdout));
  process.stderr.write(own(stderr));
  process.exit(status ?? 1);
}

// 1. The document: 5,000 shapes on a grid, each joined to its right-hand neighbour.
const objects = [];
for (let i = 0; i < 5000; i++) {
  objects.push(shapeRecord("s_" + i, (i % 100) * 180, Math.floor(i / 100) * 120, 140, 64, { text: "Step " + i }));
}
for (let i = 0; i < 5000; i++) objects.push(connectorRecord("c_" + i, "s_" + i, "s_" + ((i + 1) % 5000)));
const doc = documentOf(objects, { width: 18000, height: 6000 });
const bytes = zipSync({ "document.json": strToU8(JSON.stringify(doc, null, 2)), mimetype: strToU8("application/vnd.tqorvane.diagram") });

const tmp = mkdtempSync(join(tmpdir(), "tq-bench-files-"));
const home = join(tmp, "home");
const docs = join(tmp, "docs");
mkdirSync(home);
mkdirSync(docs);
const big = join(docs, "big.tqorvane");
writeFileSync(big, bytes);

// 2. The reference: the same bytes through cat and cp.
const timed = (fn) => {
  const t0 = process.hrtime.bigint();
  fn();
  return Number(process.hrtime.bigint() - t0) / 1e6;
};
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const cat = [];
const cp = [];
for (let i = 0; i < runs; i++) {
  cat.push(timed(() => spawnSync("cat", [big], { stdio: ["ignore", "ignore", "inherit"] })));
  cp.push(timed(() => spawnSync("cp", [big, join(docs, "copy.tqorvane")])));
}

// 3. The application, driven by a script in its page.
const script = `
const host = window.__TQ_HOST__;
const $ = (s) => document.querySelector(s);
const status = () => $(".status-copy")?.textContent ?? "";
const dirty = () => $(".doc-title.is-dirty") !== null;
const until = async (cond) => {
  const end = Date.now() + 120000;
  while (!(await cond())) {
    if (Date.now() > end) throw new Error("stuck; status " + status());
    await new Promise((r) => setTimeout(r, 2));
  }
};
const frames = () => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
const menu = (id) => host.emit("app-menu", id);
await until(() => $(".status-copy") !== null);
await until(async () => { await menu("help-about"); await test.sleep(200); return $(".about-wordmark") !== null; });
await until(async () => { dispatchEvent(new KeyboardEvent("keydown", { key: "Escape" })); await test.sleep(100); return $(".about-wordmark") === null; });
const BIG = ${JSON.stringify(big)};
for (let i = 0; i < ${runs}; i++) {
  // Each run opens the file again over a clean document (the last run's saved one).
  if (i > 0) {
    await menu("view-zoom-in");
    await frames();
  }
  // The test host answers the dialog with BIG; the times are on the wall clock, as its answer's.
  const now = () => performance.timeOrigin + performance.now();
  await menu("file-open");
  await until(() => status() === "Opened big.tqorvane");
  const t1 = now();
  await frames();
  test.print("OPENED " + t1 + " " + now());
  await menu("view-grid");
  await until(dirty);
  const t3 = performance.now();
  await menu("file-save");
  await until(() => !dirty());
  test.print("FIG save " + (performance.now() - t3));
  const t4 = performance.now();
  const list = await host.invoke("read_file_bytes", { path: BIG });
  const t5 = performance.now();
  await host.invoke("write_file_bytes", { path: BIG + ".raw", contents: list });
  test.print("FIG bridge-read " + (t5 - t4) + " bridge-write " + (performance.now() - t5));
}
return "ok";
`;
const scriptPath = join(tmp, "bench.js");
writeFileSync(scriptPath, script);
const answersPath = join(tmp, "dialog-answers");
writeFileSync(answersPath, ("open " + big + "\n").repeat(runs));
const env = {
  ...process.env,
  HOME: home,
  XDG_DATA_HOME: join(home, "data"),
  XDG_CONFIG_HOME: join(home, "config"),
  XDG_CACHE_HOME: join(home, "cache"),
  TQ_TEST_SCRIPT: scriptPath,
  TQ_TEST_DIALOGS: answersPath,
  NO_AT_BRIDGE: "1",
};
const out = await new Promise((ok, fail) => {
  const p = spawn(host, [], { env, stdio: ["ignore", "pipe", "ignore"] });
  let text = "";
  p.stdout.on("data", (d) => (text += d));
  p.on("error", fail);
  p.on("exit", (code) => (code === 0 ? ok(text) : fail(new Error("the application ended with " + code + ":\n" + text))));
});
const figs = { open: [], drawn: [], save: [], "bridge-read": [], "bridge-write": [] };
// Each open pairs the dialog's answer (microseconds) with the page's times (milliseconds).
const answered = out.split("\n").filter((l) => l.startsWith("ANSWERED ")).map((l) => Number(l.split(" ")[1]) / 1000);
const opened = out.split("\n").filter((l) => l.startsWith("OPENED ")).map((l) => l.split(" ").slice(1).map(Number));
opened.forEach(([status, drawn], i) => {
  figs.open.push(status - answered[i]);
  figs.drawn.push(drawn - answered[i]);
});
for (const line of out.split("\n")) {
  if (!line.startsWith("FIG ")) continue;
  const parts = line.slice(4).split(" ");
  for (let i = 0; i < parts.length; i += 2) figs[parts[i]].push(Number(parts[i + 1]));
}

const savedSize = statSync(big).size;
rmSync(tmp, { recursive: true, force: true });
const ms = (x) => x.toFixed(1).padStart(8);
const rows = [
  ["cat (read reference)", median(cat), null],
  ["cp (write reference)", median(cp), null],
  ["bridge read_file_bytes", median(figs["bridge-read"]), median(cat)],
  ["bridge write_file_bytes", median(figs["bridge-write"]), median(cp)],
  ["open (dialog to status)", median(figs.open), median(cat)],
  ["open to page drawn", median(figs.drawn), median(cat)],
  ["save (menu to saved)", median(figs.save), median(cp)],
];
console.log(`document: 5,000 shapes + 5,000 connectors, ${bytes.length} bytes opened, ${savedSize} bytes saved; ${runs} runs, medians`);
for (const [name, value, ref] of rows) {
  console.log(`${name.padEnd(26)} ${ms(value)} ms${ref === null ? "" : `   ${(value / ref).toFixed(1)}x the reference`}`);
}
