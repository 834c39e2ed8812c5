import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { MemoryStorage } from "../host/settings.memoryStorage";
import { AppsFolder, type AppsFolderNative } from "./appsFolder";

// A folder tree in memory, with the quiet calls the shared folder uses.
function tree(files: Record<string, string>) {
  const disk = new Map(Object.entries(files));
  const native: AppsFolderNative = {
    statFile: (p) => Promise.resolve(disk.has(p) || [...disk.keys()].some((k) => k.startsWith(p + "/")) ? { mtimeMs: 1, size: 1 } : null),
    readTextIfExists: (p) => Promise.resolve(disk.get(p) ?? null),
    writeOwnFileQuiet: (p, t) => {
      disk.set(p, t);
      return Promise.resolve();
    },
    removeOwnFileQuiet: (p) => {
      disk.delete(p);
      return Promise.resolve();
    },
    getAppsDefaultRoots: () => Promise.resolve(disk.has("/home/pCloud Drive/TQ Apps/") ? ["/home/pCloud Drive/TQ Apps"] : []),
  };
  return { disk, native };
}

const LOG = JSON.stringify({
  v: 1,
  bots: [{ id: "a", name: "Ada", lastSeen: "2026-03-01T11:59:00Z" }],
  events: [{ ts: "2026-03-01T11:59:30Z", bot: "Ada", kind: "write", file: "Sub/Plan.tqorvane" }],
});

function folderFor(native: AppsFolderNative, state = { dirty: false }) {
  return new AppsFolder({ native, appName: () => "TQ Orvane", dirty: () => state.dirty, now: () => Date.now(), changed: () => {} });
}

/** Lets work that runs outside the timers (the digests) finish until the condition holds. */
async function settleUntil(cond: () => boolean): Promise<void> {
  for (let i = 0; i < 5000 && !cond(); i++) await new Promise((r) => setImmediate(r));
}

/** Runs the timers due within ms, letting the digests (which run outside the timers) finish. */
async function advance(ms: number): Promise<void> {
  await vi.advanceTimersByTimeAsync(ms);
  for (let i = 0; i < 5; i++) await new Promise((r) => setImmediate(r));
  await vi.advanceTimersByTimeAsync(0);
}

const markers = (disk: Map<string, string>) => [...disk.entries()].filter(([k]) => k.includes("/.tq-apps-open/"));

beforeEach(() => {
  vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "setInterval", "clearInterval", "Date"] });
  vi.setSystemTime(Date.parse("2026-03-01T12:00:00Z"));
  vi.stubGlobal("localStorage", new MemoryStorage());
});
afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

describe("AppsFolder", () => {
  it("finds the root, shows its log and keeps a marker for the open document until it closes", async () => {
    const { disk, native } = tree({ "/w/TQ Apps/.tq-apps-activity.json": LOG, "/w/TQ Apps/Sub/Plan.tqorvane": "x" });
    const state = { dirty: false };
    const f = folderFor(native, state);
    const start = Date.now();
    f.setPath("/w/TQ Apps/Sub/Plan.tqorvane");
    await advance(10);
    expect(f.root).toBe("/w/TQ Apps");
    expect(f.log?.bots.map((b) => b.name)).toEqual(["Ada"]);
    await settleUntil(() => markers(disk).length > 0);
    const [[path, text]] = markers(disk);
    expect(path).toMatch(/^\/w\/TQ Apps\/\.tq-apps-open\/[0-9a-f]{40}\.json$/);
    expect(JSON.parse(text)).toEqual({ v: 1, file: "Sub/Plan.tqorvane", app: "TQ Orvane", ts: start, dirty: false, hold: false });

    state.dirty = true;
    f.setHold(true);
    await advance(10);
    await settleUntil(() => JSON.parse(markers(disk)[0][1]).hold === true);
    expect(JSON.parse(markers(disk)[0][1])).toMatchObject({ dirty: true, hold: true });
    expect(localStorage.getItem("tq.bots.hold")).toBe("1");

    await advance(30_000);
    expect(JSON.parse(markers(disk)[0][1]).ts).toBeGreaterThanOrEqual(start + 30_000);

    f.setPath(null);
    await advance(10);
    await settleUntil(() => markers(disk).length === 0);
    expect(markers(disk)).toEqual([]);
    expect(f.root).toBe(null);
    await f.dispose();
  });

  it("uses the default root for the indicator only: no marker for a file outside it", async () => {
    const { disk, native } = tree({ "/home/pCloud Drive/TQ Apps/": "", "/home/pCloud Drive/TQ Apps/.tq-apps-activity.json": LOG });
    const f = folderFor(native);
    f.setPath("/elsewhere/doc.tqorvane");
    await advance(10);
    expect([f.root, f.defaultRoot]).toEqual([null, "/home/pCloud Drive/TQ Apps"]);
    expect(f.log).not.toBe(null);
    expect(markers(disk)).toEqual([]);
    await f.dispose();
  });

  it("polls the log every 5 s and forgets it when the file goes", async () => {
    const { disk, native } = tree({ "/w/TQ Apps/.tq-apps-activity.json": LOG });
    const f = folderFor(native);
    f.setPath("/w/TQ Apps/a.tqorvane");
    await advance(10);
    expect(f.log).not.toBe(null);
    disk.delete("/w/TQ Apps/.tq-apps-activity.json");
    disk.set("/w/TQ Apps/x", "");
    await advance(5000);
    expect(f.log).toBe(null);
    disk.set("/w/TQ Apps/.tq-apps-activity.json", '{"v":2}');
    await advance(5000);
    expect(f.log).toBe(null);
    await f.dispose();
    expect(markers(disk)).toEqual([]);
  });

  it("starts the seen time now on the first run and marks everything seen when the popover opens", async () => {
    const { native } = tree({});
    const f = folderFor(native);
    expect(localStorage.getItem("tq.bots.seenAt")).toBe(String(Date.now()));
    vi.setSystemTime(Date.now() + 5000);
    f.toggle();
    expect([f.open, f.seenAt]).toEqual([true, Date.now()]);
    f.toggle();
    expect(f.open).toBe(false);
    await f.dispose();
  });
});
