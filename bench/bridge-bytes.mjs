// Bytes through the bridge: reading and writing files of 184 KB (a 5,000-shape,
// 5,000-connector document), 1, 32, 64 (the read limit) and 256 MiB in the real window, against `cat`
// and `cp` of the same files in the same run, with the UI process's peak memory
// and the page's animation frames during each transfer.
//
//   node bench/bridge-bytes.mjs          (after `make build`; needs xvfb-run)
//
// Each size runs in a fresh process so that its peak memory is its own; an idle
// run (no file) gives the baseline that the file adds to. Small sizes are
// timed over several runs and the median run is shown. A file over the read
// limit is refused at once; its write is timed with bytes made in the page.
//
//   node bench/bridge-bytes.mjs 32       (only the sizes whose label starts so)
import { spawn, spawnSync, execFileSync } from "node:child_process";
import { mkdtempSync, mkdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { makeRandomFile } from "./random-file.mjs";

const root = resolve(new URL("..", import.meta.url).pathname);
const host = join(root, "build/native/tests/desktop/tq_test_host");

if (!process.env.DISPLAY || !process.env.DBUS_SESSION_BUS_ADDRESS) {
  const { status } = spawnSync("dbus-run-session", ["--", "xvfb-run", "-a", process.execPath, ...process.argv.slice(1)], {
    stdio: ["inherit", "inherit", "ignore"],
  });
  process.exit(status ?? 1);
}

const work = mkdtempSync(join(tmpdir(), "tq-bench-bytes-"));
const MiB = 1024 * 1024;
const only = process.argv.slice(2);
const sizes = [
  { label: "184 KB document", size: 184 * 1024, runs: 9 },
  { label: "1 MiB", size: MiB, lists: true, runs: 5 },
  { label: "32 MiB", size: 32 * MiB, runs: 3 },
  { label: "64 MiB (limit)", size: 64 * MiB },
  { label: "256 MiB", size: 256 * MiB },
].filter((entry) => only.length === 0 || only.some((o) => entry.label.startsWith(o)));

function seconds(cmd, args) {
  const start = process.hrtime.bigint();
  execFileSync(cmd, args, { stdio: "ignore" });
  return Number(process.hrtime.bigint() - start) / 1e6;
}

// Runs the page script in a fresh process; answers its results and the UI
// process's peak resident memory (VmHWM, bytes) after the binary calls,
// before the byte-list comparison.
function runApp(files) {
  const home = join(work, "home-" + Math.random().toString(36).slice(2));
  const dataDir = join(home, "data", "com.tqorvane.app");
  mkdirSync(dataDir, { recursive: true });
  writeFileSync(join(dataDir, "bench.json"), JSON.stringify({ files }));
  const env = {
    ...process.env,
    HOME: home,
    XDG_DATA_HOME: join(home, "data"),
    XDG_CACHE_HOME: join(home, "cache"),
    XDG_CONFIG_HOME: join(home, "config"),
    TQ_TEST_SCRIPT: join(root, "bench/bridge-bytes.page.js"),
    NO_AT_BRIDGE: "1",
  };
  return new Promise((resolvePromise, reject) => {
    const child = spawn(host, [], { env, stdio: ["ignore", "pipe", "ignore"] });
    let out = "", peak = 0, binaryPeak = 0, results = null;
    child.stdout.on("data", (chunk) => {
      out += chunk;
      for (const line of out.split("\n")) {
        if (line.startsWith("RESULT ")) results = JSON.parse(line.slice(7));
        const hwm = () => Number(/VmHWM:\s+(\d+) kB/.exec(readFileSync(`/proc/${child.pid}/status`, "utf8"))[1]) * 1024;
        if (line.startsWith("MARK binary") && !binaryPeak) binaryPeak = hwm();
        if (line.startsWith("MARK done") && !peak) peak = hwm();
      }
    });
    child.on("exit", (code) => {
      if (code !== 0 || !results) reject(new Error(`the page script failed (status ${code}):\n${out}`));
      else resolvePromise({ results, peak: binaryPeak || peak });
    });
  });
}

const fmt = (ms) => (ms >= 1000 ? `${(ms / 1000).toFixed(2)} s` : `${ms.toFixed(1)} ms`);
const mb = (bytes) => `${(bytes / MiB).toFixed(0)} MiB`;

// The figures depend on how busy the machine is: say so beside them.
const uptime = () => execFileSync("uptime", { encoding: "utf8" }).trim();
console.log(uptime());
const idle = await runApp([]);
console.log(`UI process peak memory with no transfer: ${mb(idle.peak)}\n`);
console.log("size             way     bridge      frames (longest gap)   reference          ratio    UI peak (minus idle, × size)");
for (const entry of sizes) {
  const path = join(work, entry.label.replace(/\W+/g, "-") + ".bin");
  makeRandomFile(path, entry.size);
  execFileSync("cat", [path], { stdio: "ignore" });  // warm the page cache, as the bridge's read will be
  const cat = seconds("sh", ["-c", `cat '${path}' > /dev/null`]);
  const cp = seconds("cp", [path, path + ".copy"]);
  const cpSync = seconds("sh", ["-c", `cp '${path}' '${path}.copy2' && sync '${path}.copy2'`]);
  const { results, peak } = await runApp([{ label: entry.label, path, size: entry.size, lists: !!entry.lists, runs: entry.runs ?? 1 }]);
  const r = results[0];
  const extra = peak - idle.peak;
  const peakText = `${mb(peak)} (+${mb(extra)}, ${(extra / entry.size).toFixed(2)}×)`;
  const row = (way, t, ref, refName) =>
    `${entry.label.padEnd(16)} ${way.padEnd(7)} ${fmt(t.ms).padStart(9)}   ${String(t.frames).padStart(5)} (${fmt(t.longestFrameGapMs).padStart(8)})    ` +
    `${(refName + " " + fmt(ref)).padEnd(18)} ${(t.ms / ref).toFixed(1).padStart(6)}×`;
  if (r.read.refused !== undefined) console.log(`${entry.label.padEnd(16)} ${"read".padEnd(7)} refused in ${fmt(r.read.ms)}: ${r.read.refused}   ${peakText}`);
  else console.log(row("read", r.read, cat, "cat") + `   ${peakText}`);
  console.log(row("write", r.write, cp, "cp"));
  console.log(`${"".padEnd(16)} ${"".padEnd(7)} ${"".padStart(9)}   ${"".padStart(14)}    ${("cp+sync " + fmt(cpSync)).padEnd(18)} ${(r.write.ms / cpSync).toFixed(1).padStart(6)}×`);
  if (r.listRead) {
    console.log(`${entry.label.padEnd(16)} ${"read*".padEnd(7)} ${fmt(r.listRead.ms).padStart(9)}   (as a JSON byte list, for comparison)`);
    console.log(`${entry.label.padEnd(16)} ${"write*".padEnd(7)} ${fmt(r.listWrite.ms).padStart(9)}   (as a JSON byte list, for comparison)`);
  }
  rmSync(path, { force: true });
  rmSync(path + ".out", { force: true });
  rmSync(path + ".copy", { force: true });
  rmSync(path + ".copy2", { force: true });
}
console.log("\nTimes of several runs are their median run's (184 KB: 9 runs, 1 MiB: 5, 32 MiB: 3).");
console.log("The bridge's write flushes the file to disk (fsync) before answering; cp does not, cp+sync does.");
console.log(uptime());
rmSync(work, { recursive: true, force: true });
