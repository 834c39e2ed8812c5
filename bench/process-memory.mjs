// The memory of a process tree, read from /proc: proportional (PSS) and
// resident (RSS) set sizes of a process and all its descendants, with the
// names of the processes counted.
import { readFileSync, readdirSync } from "node:fs";

function parentOf(pid) {
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, "utf8");
    // The name, in parentheses, may hold spaces: the fields after it are fixed.
    return Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]);
  } catch {
    return null;
  }
}

/** The process ids of `root`'s descendants (not `root` itself). */
export function descendants(root) {
  const children = new Map();
  for (const name of readdirSync("/proc")) {
    if (!/^\d+$/.test(name)) continue;
    const ppid = parentOf(name);
    if (ppid === null) continue;
    if (!children.has(ppid)) children.set(ppid, []);
    children.get(ppid).push(Number(name));
  }
  const out = [];
  const walk = (pid) => {
    for (const c of children.get(pid) ?? []) {
      out.push(c);
      walk(c);
    }
  };
  walk(root);
  return out;
}

function rollup(pid) {
  try {
    const text = readFileSync(`/proc/${pid}/smaps_rollup`, "utf8");
    const kb = (key) => Number((text.match(new RegExp(`^${key}:\\s+(\\d+) kB`, "m")) ?? [0, 0])[1]);
    // Chromium's processes share one name and differ by their "--type" argument (which it
    // may write back space-separated).
    const args = readFileSync(`/proc/${pid}/cmdline`, "utf8").split(/[\0 ]/);
    const type = args.find((a) => a.startsWith("--type="));
    const name = readFileSync(`/proc/${pid}/comm`, "utf8").trim() + (type ? ` ${type.slice(7)}` : "");
    return { pid, name, pss: kb("Pss") * 1024, rss: kb("Rss") * 1024 };
  } catch {
    return null;
  }
}

/** PSS and RSS in bytes of the processes given, summed, and each process's share. */
export function treeMemory(pids) {
  const parts = pids.map(rollup).filter((p) => p !== null);
  return { pss: parts.reduce((s, p) => s + p.pss, 0), rss: parts.reduce((s, p) => s + p.rss, 0), parts };
}

/** The process among `pids` whose resident set has peaked highest (VmHWM), with that peak in bytes; null for none. */
export function largestPeak(pids) {
  let best = null;
  for (const pid of pids) {
    try {
      const status = readFileSync(`/proc/${pid}/status`, "utf8");
      const hwm = Number((status.match(/^VmHWM:\s+(\d+) kB/m) ?? [0, 0])[1]) * 1024;
      if (best === null || hwm > best.hwm) best = { pid, hwm, name: rollup(pid)?.name ?? String(pid) };
    } catch {
      // The process ended meanwhile.
    }
  }
  return best;
}
