// The updater's peak memory while it verifies packages of 64 MiB and 1 GiB,
// in both signature forms (plain, the whole file as one message, and
// pre-hashed), against `minisign -V` of the same files in the same run and
// against the package's size.
//
//   node bench/updater-memory.mjs           (after `make build`; needs the minisign tool)
//   node bench/updater-memory.mjs 64        (only the sizes whose label starts so)
//
// Peak RSS is the whole resident set at its highest (from wait4); for the
// updater's plain form it includes the pages of the mapped package, which are
// the page cache's and which the kernel may drop at any time. Peak anonymous
// is the process's own private memory at its highest (sampled from /proc
// every millisecond): what a package would cost if it were read into memory.
import { execFileSync } from "node:child_process";
import { existsSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { makeRandomFile } from "./random-file.mjs";

const root = resolve(new URL("..", import.meta.url).pathname);
const library = join(root, "build/native/hostkit/libhostkit_updater.a");
if (!existsSync(library)) {
  console.error(`${library} is missing: run \`make build\` first`);
  process.exit(1);
}

const MiB = 1024 * 1024;
const only = process.argv.slice(2);
const sizes = [
  { label: "64 MiB", size: 64 * MiB },
  { label: "1 GiB", size: 1024 * MiB },
].filter((entry) => only.length === 0 || only.some((o) => entry.label.startsWith(o)));

const work = mkdtempSync(join(tmpdir(), "tq-bench-updater-"));
const VERSION = "1.0.0";

const mib = (bytes) => (bytes / MiB).toFixed(1).padStart(8) + " MiB";

try {
  const probe = join(work, "updater-verify");
  const libs = execFileSync("pkg-config", ["--libs", "libsodium", "libarchive", "libcurl"], { encoding: "utf8" })
    .trim()
    .split(/\s+/);
  execFileSync("c++", ["-O2", "-std=c++20", "-I", join(root, "hostkit"), "-o", probe, join(root, "bench/updater-verify.cpp"),
    library, ...libs], { stdio: "inherit" });
  const pub = join(work, "key.pub");
  const sec = join(work, "key.sec");
  execFileSync("minisign", ["-G", "-f", "-W", "-p", pub, "-s", sec], { stdio: "ignore" });

  console.log("package   form        updater: peak RSS   peak anonymous   time  | minisign -V: peak RSS   peak anonymous   time");
  for (const { label, size } of sizes) {
    const file = join(work, "package.tar.gz");
    makeRandomFile(file, size);
    for (const [form, flags] of [["plain", ["-l"]], ["pre-hashed", []]]) {
      const sig = join(work, "package.minisig");
      execFileSync("minisign", ["-S", ...flags, "-s", sec, "-m", file, "-x", sig, "-t", `version:${VERSION}`], {
        stdio: "ignore",
      });
      // A first run brings the file into the page cache for both.
      execFileSync(probe, [pub, sig, file, VERSION], { stdio: "ignore" });
      const runs = {};
      for (const line of execFileSync(probe, [pub, sig, file, VERSION], { encoding: "utf8" }).trim().split("\n")) {
        const [who, result, ...fields] = line.split(" ");
        runs[who] = { result, ...Object.fromEntries(fields.map((f) => f.split("=")).map(([k, v]) => [k, Number(v)])) };
      }
      const cell = (r) =>
        r.result === "ok" ? `${mib(r.rss)}   ${mib(r.anon)}   ${r.seconds.toFixed(2)} s` : `failed`.padEnd(40);
      console.log(`${label.padEnd(9)} ${form.padEnd(11)} ${cell(runs.updater)}  | ${cell(runs.minisign)}`);
      console.log(
        `${"".padEnd(21)} updater anonymous / package size ${(runs.updater.anon / size).toFixed(4)}, ` +
          `minisign anonymous / package size ${(runs.minisign.anon / size).toFixed(4)}`,
      );
      rmSync(sig);
    }
    rmSync(file);
  }
} finally {
  rmSync(work, { recursive: true, force: true });
}
