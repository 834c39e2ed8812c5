// Start-up benchmark: cold start to the page's first paint and the resident memory of the whole
// process tree, for the application and, as the reference, Debian's Chromium in --app mode showing
// the same built page from a loopback server. Both are measured in the same run, under one Xvfb and
// one session bus.
//
//   node bench/startup.mjs [runs]        (needs a display: run under `xvfb-run -a`)
//
// The page is instrumented the same way for both: a copy of build/ui whose index.html sends a
// beacon to this script's loopback server two animation frames after the frame's first content is
// in the document, i.e. once the first frame with content has been painted. The application is rebuilt against that copy in
// build/bench-native, so the product build is untouched.
import { spawn, spawnSync, execFileSync } from "node:child_process";
import { createServer } from "node:http";
import { cpSync, mkdtempSync, readFileSync, readdirSync, rmSync, statSync, writeFileSync, existsSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { serveFolder } from "../scripts/serve.mjs";

const root = resolve(new URL("..", import.meta.url).pathname);
const runs = Number(process.argv[2] ?? 5);
const BEACON_PORT = 47813;
const SETTLE_MS = 2000;

if (!process.env.DISPLAY) {
  console.error("No display: run as `xvfb-run -a node bench/startup.mjs`");
  process.exit(2);
}

// A desktop session always has a session bus; xvfb-run gives none. Without one, each start of
// either subject would first launch a bus of its own through X11 (and the accessibility bus
// behind it), which a user's launch never pays and which outlives the killed subject. Both
// subjects therefore run under one private session bus, started here for the whole run.
if (!process.env.DBUS_SESSION_BUS_ADDRESS) {
  // The buses and the services they start log on the shared streams; only the rest is shown.
  const { status, stdout, stderr } = spawnSync("dbus-run-session", ["--", process.execPath, ...process.argv.slice(1)],
    { stdio: ["inherit", "pipe", "pipe"], encoding: "utf8" });
  const own = (text) => text.split("\n").filter((l) => !/^dbus-daemon\[\d+\]|^SpiRegistry daemon/.test(l)).join("\n");
  process.stdout.write(own(stdout));
  process.stderr.write(own(stderr));
  process.exit(status ?? 1);
}

// 1. The instrumented page and the application built against it.
const pageDir = join(root, "build/bench-ui");
rmSync(pageDir, { recursive: true, force: true });
cpSync(join(root, "build/ui"), pageDir, { recursive: true });
// The beacon goes two animation frames after the frame's first content is in the document (the
// page mounts it after the load event, and in the desktop host only once the shell has answered
// its first call), i.e. once the first frame with content has been painted. It also carries the
// page's own clock: when its navigation began (time origin, wall clock) and, relative to that, when
// the document arrived, the scripts ran and the load event fired. These split the total into
// "process and view start" and "page load" for both subjects.
const beacon = `<script>addEventListener("load",()=>{const mounted=()=>document.getElementById("root")?.firstElementChild;` +
  `const painted=()=>requestAnimationFrame(()=>requestAnimationFrame(()=>{` +
  `const n=performance.getEntriesByType("navigation")[0]||{};` +
  `navigator.sendBeacon("http://127.0.0.1:${BEACON_PORT}/painted",JSON.stringify({origin:performance.timeOrigin,` +
  `response:n.responseEnd||0,dom:n.domContentLoadedEventEnd||0,load:n.loadEventEnd||0,paint:performance.now()}))}));` +
  `const wait=()=>mounted()?painted():requestAnimationFrame(wait);wait();});</script>`;
const indexPath = join(pageDir, "index.html");
writeFileSync(indexPath, readFileSync(indexPath, "utf8").replace("</head>", `${beacon}</head>`));
const nativeDir = join(root, "build/bench-native");
if (!existsSync(join(nativeDir, "build.ninja"))) {
  execFileSync("cmake", ["-S", root, "-B", nativeDir, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=Release", `-DTQ_UI_DIST=${pageDir}`], { stdio: "ignore" });
}
execFileSync("cmake", ["--build", nativeDir, "--target", "TQ-Orvane"], { stdio: "ignore" });
const appBinary = join(nativeDir, "src/TQ-Orvane");

// 2. One loopback server takes the beacons; another serves the page to Chromium.
let onPaint = null;
const beaconServer = createServer((req, res) => {
  const at = performance.now();
  let body = "";
  req.on("data", (chunk) => (body += chunk));
  req.on("end", () => {
    res.writeHead(204, { "Access-Control-Allow-Origin": "*" });
    res.end();
    let marks = {};
    try { marks = JSON.parse(body); } catch {}
    if (req.url === "/painted" && onPaint) onPaint({ at, marks });
  });
});
await new Promise((ok) => beaconServer.listen(BEACON_PORT, "127.0.0.1", ok));
const pageServer = await serveFolder(pageDir, 0);
const pageUrl = `http://127.0.0.1:${pageServer.address().port}/index.html`;

function descendants(pid) {
  const parent = new Map();
  for (const name of readdirSync("/proc")) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = readFileSync(`/proc/${name}/stat`, "utf8");
      const ppid = Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]);
      parent.set(Number(name), ppid);
    } catch {}
  }
  const tree = [pid];
  for (let grew = true; grew; ) {
    grew = false;
    for (const [child, ppid] of parent) {
      if (tree.includes(ppid) && !tree.includes(child)) { tree.push(child); grew = true; }
    }
  }
  return tree;
}

function memoryKiB(pids) {
  let rss = 0, pss = 0;
  for (const pid of pids) {
    try {
      const text = readFileSync(`/proc/${pid}/smaps_rollup`, "utf8");
      rss += Number(/^Rss:\s+(\d+)/m.exec(text)?.[1] ?? 0);
      pss += Number(/^Pss:\s+(\d+)/m.exec(text)?.[1] ?? 0);
    } catch {}
  }
  return { rss, pss };
}

async function measure(command, args, env) {
  const home = mkdtempSync(join(tmpdir(), "tq-bench-"));
  const painted = new Promise((ok, fail) => {
    onPaint = ok;
    setTimeout(() => fail(new Error(`${command}: no paint within 30 s`)), 30000);
  });
  const start = performance.now();
  const child = spawn(command, args(home), {
    env: { ...process.env, HOME: home, XDG_DATA_HOME: join(home, "data"), XDG_CONFIG_HOME: join(home, "config"), XDG_CACHE_HOME: join(home, "cache"), ...env },
    stdio: "ignore",
    detached: true,
  });
  try {
    const { at, marks } = await painted;
    await new Promise((ok) => setTimeout(ok, SETTLE_MS));
    const pids = descendants(child.pid);
    // Both clocks count from the same wall clock: the navigation's start as the page saw it,
    // against the spawn of the subject.
    const navMs = marks.origin ? marks.origin - (performance.timeOrigin + start) : NaN;
    return { startMs: at - start, navMs, responseMs: marks.response, domMs: marks.dom, loadMs: marks.load, paintMs: marks.paint,
             ...memoryKiB(pids), processes: pids.length };
  } finally {
    onPaint = null;
    try { process.kill(-child.pid, "SIGKILL"); } catch {}
    await new Promise((ok) => setTimeout(ok, 300));
    rmSync(home, { recursive: true, force: true });
  }
}

const app = { name: "TQ Orvane", command: appBinary, args: () => [] };
const chromium = {
  name: "Chromium --app",
  command: "/usr/bin/chromium",
  args: (home) => [`--app=${pageUrl}`, `--user-data-dir=${join(home, "chromium")}`, "--no-sandbox", "--no-first-run",
    "--disable-background-networking", "--disable-component-update", "--disable-sync", "--disable-quic",
    "--disable-gpu", "--window-size=1280,860",
    // With a session bus Chromium would otherwise ask the Secret Service for its profile's key
    // and wait on an unlock prompt nobody answers.
    "--password-store=basic"],
};

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const results = {};
for (const subject of [app, chromium]) results[subject.name] = [];
for (let i = 0; i < runs; i++) {
  // Alternate the two so that drift of the machine touches both alike.
  for (const subject of [app, chromium]) results[subject.name].push(await measure(subject.command, subject.args, {}));
}

const row = (name) => {
  const r = results[name];
  return { start: median(r.map((x) => x.startMs)), nav: median(r.map((x) => x.navMs)),
           response: median(r.map((x) => x.responseMs)), dom: median(r.map((x) => x.domMs)),
           load: median(r.map((x) => x.loadMs)), paint: median(r.map((x) => x.paintMs)), rss: median(r.map((x) => x.rss)) / 1024, pss: median(r.map((x) => x.pss)) / 1024, procs: median(r.map((x) => x.processes)) };
};
const a = row(app.name), c = row(chromium.name);
console.log(`runs: ${runs} each (medians)`);
console.log(`${app.name.padEnd(16)} first paint ${a.start.toFixed(0)} ms   RSS ${a.rss.toFixed(1)} MiB   PSS ${a.pss.toFixed(1)} MiB   processes ${a.procs}`);
console.log(`${chromium.name.padEnd(16)} first paint ${c.start.toFixed(0)} ms   RSS ${c.rss.toFixed(1)} MiB   PSS ${c.pss.toFixed(1)} MiB   processes ${c.procs}`);
for (const [name, x] of [[app.name, a], [chromium.name, c]]) {
  console.log(`${name.padEnd(16)} navigation starts at ${x.nav.toFixed(0)} ms; from there: document ${x.response.toFixed(0)} ms, ` +
    `DOM ready ${x.dom.toFixed(0)} ms, load ${x.load.toFixed(0)} ms, painted ${x.paint.toFixed(0)} ms`);
}
console.log(`ratio app/chromium: start ${(a.start / c.start).toFixed(2)}   RSS ${(a.rss / c.rss).toFixed(2)}   PSS ${(a.pss / c.pss).toFixed(2)}`);
const exe = join(root, "build/native/src/TQ-Orvane");
if (existsSync(exe)) console.log(`executable: ${(statSync(exe).size / 1024).toFixed(0)} KiB (build/native, with debug info)`);
console.log(`executable: ${(statSync(appBinary).size / 1024).toFixed(0)} KiB (Release)`);
beaconServer.close();
pageServer.close();
process.exit(0);
