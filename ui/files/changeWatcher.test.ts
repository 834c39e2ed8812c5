import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { ChangeWatcher, sameFileStat, type ChangeWatcherDeps } from "./changeWatcher";
import type { StatInfo } from "./quietNative";

// A file whose status the test sets, and an editor whose unsaved state it sets.
function setup() {
  const env = {
    st: { mtimeMs: 1000.25, size: 10 } as StatInfo | null,
    dirty: false,
    reloads: 0,
    failReload: false as boolean | string,
    expected: [] as Array<StatInfo | null>,
    /** What lands at the path while the reload reads it. */
    duringRead: null as StatInfo | null,
    writer: null as string | null,
    since: [] as number[],
    changes: 0,
  };
  const deps: ChangeWatcherDeps = {
    stat: () => Promise.resolve(env.st),
    path: () => "/h/TQ Apps/plan.tqorvane",
    dirty: () => env.dirty,
    reload: async (expect) => {
      env.reloads++;
      env.expected.push(expect);
      if (env.duringRead) env.st = env.duringRead;
      env.duringRead = null;
      if (typeof env.failReload === "string") throw env.failReload;
      if (env.failReload) throw new Error("not a diagram");
      w.synced("/h/TQ Apps/plan.tqorvane", expect);
    },
    findWriter: (_p, since) => {
      env.since.push(since);
      return Promise.resolve(env.writer);
    },
    now: () => Date.now(),
    changed: () => void env.changes++,
  };
  const w = new ChangeWatcher(deps);
  return { env, w };
}

/** Lets the watcher's timer run once and its answers arrive. */
async function tick(): Promise<void> {
  await vi.advanceTimersByTimeAsync(2000);
}

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(Date.parse("2026-03-01T12:00:00Z"));
});
afterEach(() => vi.useRealTimers());

describe("sameFileStat", () => {
  it.each([
    [{ mtimeMs: 5, size: 1 }, { mtimeMs: 5.999, size: 1 }, true],
    [{ mtimeMs: 5, size: 1 }, { mtimeMs: 6, size: 1 }, false],
    [{ mtimeMs: 5, size: 1 }, { mtimeMs: 5, size: 2 }, false],
    [{ mtimeMs: 5, size: 1, ino: 9, dev: 2 }, { mtimeMs: 5.5, size: 1, ino: 9, dev: 2 }, true],
    [{ mtimeMs: 5, size: 1, ino: 9, dev: 2 }, { mtimeMs: 5, size: 1, ino: 10, dev: 2 }, false],
    [{ mtimeMs: 5, size: 1, ino: 9, dev: 2 }, { mtimeMs: 5, size: 1, ino: 9, dev: 3 }, false],
    [{ mtimeMs: 5, size: 1 }, { mtimeMs: 5, size: 1, ino: 10, dev: 2 }, true],
  ])("%j and %j: %s", (a, b, same) => {
    expect(sameFileStat(a, b)).toBe(same);
  });
});

describe("ChangeWatcher", () => {
  it("reloads a clean document on the second sighting of a change and names the writer", async () => {
    const { env, w } = setup();
    w.synced("/h/TQ Apps/plan.tqorvane");
    const at = Date.now();
    w.watch("/h/TQ Apps/plan.tqorvane");
    await tick();
    env.st = { mtimeMs: 2000, size: 12 };
    env.writer = "Ada";
    await tick();
    expect(env.reloads).toBe(0);
    await tick();
    expect(env.reloads).toBe(1);
    expect(env.since).toEqual([at - 60_000]);
    expect(w.notice).toBe("Ada updated plan.tqorvane. Reloaded.");
    await tick();
    await tick();
    expect(env.reloads).toBe(1);
    await vi.advanceTimersByTimeAsync(9000);
    expect(w.notice).toBe(null);
    w.dispose();
  });

  it("ignores a change under 1 ms that keeps the size, and a vanished file", async () => {
    const { env, w } = setup();
    w.synced("/h/TQ Apps/plan.tqorvane");
    w.watch("/h/TQ Apps/plan.tqorvane");
    env.st = { mtimeMs: 1000.9, size: 10 };
    await tick();
    await tick();
    env.st = null;
    await tick();
    await tick();
    expect(env.reloads).toBe(0);
    expect(w.notice).toBe(null);
    w.dispose();
  });

  it("waits until a file that keeps changing holds still", async () => {
    const { env, w } = setup();
    w.synced("/h/TQ Apps/plan.tqorvane");
    w.watch("/h/TQ Apps/plan.tqorvane");
    for (let i = 1; i <= 4; i++) {
      env.st = { mtimeMs: 1000 + i * 10, size: 10 + i };
      await tick();
    }
    expect(env.reloads).toBe(0);
    await tick();
    expect(env.reloads).toBe(1);
    expect(w.notice).toBe("plan.tqorvane changed on disk. Reloaded.");
    w.dispose();
  });

  it("offers a conflict when the editor holds unsaved changes; Keep mine makes the file the baseline", async () => {
    const { env, w } = setup();
    w.synced("/h/TQ Apps/plan.tqorvane");
    w.watch("/h/TQ Apps/plan.tqorvane");
    env.dirty = true;
    env.st = { mtimeMs: 3000, size: 20 };
    await tick();
    await tick();
    expect(w.conflict).toEqual({ mtimeMs: 3000, size: 20 });
    expect(env.reloads).toBe(0);
    w.keepMine();
    expect(w.conflict).toBe(null);
    await tick();
    await tick();
    expect(w.conflict).toBe(null);
    env.st = { mtimeMs: 4000, size: 21 };
    await tick();
    await tick();
    expect(w.conflict).toEqual({ mtimeMs: 4000, size: 21 });
    // A save (synced) clears it too.
    w.synced("/h/TQ Apps/plan.tqorvane");
    expect(w.conflict).toBe(null);
    w.dispose();
  });

  it("a failed reload says so and is not retried until the file changes again", async () => {
    const { env, w } = setup();
    w.synced("/h/TQ Apps/plan.tqorvane");
    w.watch("/h/TQ Apps/plan.tqorvane");
    env.failReload = true;
    env.st = { mtimeMs: 5000, size: 3 };
    await tick();
    await tick();
    expect(w.notice).toBe("plan.tqorvane changed on disk, but it could not be reloaded yet.");
    await tick();
    await tick();
    expect(env.reloads).toBe(1);
    await w.reloadNow();
    expect(w.notice).toBe("That file could not be reloaded yet. Try again in a moment.");
    w.dispose();
  });

  it("a version that lands while a failed reload reads the file is still a change, and is reloaded", async () => {
    const { env, w } = setup();
    w.synced("/h/TQ Apps/plan.tqorvane");
    w.watch("/h/TQ Apps/plan.tqorvane");
    await tick();
    env.failReload = true;
    env.st = { mtimeMs: 5000, size: 3 };
    env.duringRead = { mtimeMs: 5000.5, size: 9 };
    await tick();
    await tick();
    expect(w.notice).toBe("plan.tqorvane changed on disk, but it could not be reloaded yet.");
    // The reload read only the half it was shown.
    expect(env.expected).toEqual([{ mtimeMs: 5000, size: 3 }]);
    env.failReload = false;
    await tick();
    await tick();
    expect(env.reloads).toBe(2);
    expect(env.expected[1]).toEqual({ mtimeMs: 5000.5, size: 9 });
    expect(w.notice).toBe("plan.tqorvane changed on disk. Reloaded.");
    w.dispose();
  });

  it("takes the status of the file a save wrote: a file put in its place just after is a change", async () => {
    const { env, w } = setup();
    env.st = { mtimeMs: 7000.25, size: 40 };
    w.synced("/h/TQ Apps/plan.tqorvane", { mtimeMs: 7000, size: 38 });
    w.watch("/h/TQ Apps/plan.tqorvane");
    await tick();
    await tick();
    expect(env.reloads).toBe(1);
    expect(env.expected).toEqual([{ mtimeMs: 7000.25, size: 40 }]);
    w.dispose();
  });

  it("a file of the saved size put in place within 1 ms of the save is another file, and is reloaded", async () => {
    const { env, w } = setup();
    env.st = { mtimeMs: 7000.5, size: 40, ino: 12, dev: 1 };
    w.synced("/h/TQ Apps/plan.tqorvane", { mtimeMs: 7000.25, size: 40, ino: 11, dev: 1 });
    w.watch("/h/TQ Apps/plan.tqorvane");
    await tick();
    await tick();
    expect(env.expected).toEqual([{ mtimeMs: 7000.5, size: 40, ino: 12, dev: 1 }]);
    // The saved file itself, renamed into place, keeps matching.
    env.expected = [];
    w.synced("/h/TQ Apps/plan.tqorvane", { mtimeMs: 8000, size: 41, ino: 13, dev: 1 });
    env.st = { mtimeMs: 8000, size: 41, ino: 13, dev: 1 };
    await tick();
    await tick();
    expect(env.expected).toEqual([]);
    w.dispose();
  });

  it("a version that lands between the status and the read is no failure: it is reloaded on the next runs", async () => {
    const { env, w } = setup();
    w.synced("/h/TQ Apps/plan.tqorvane");
    w.watch("/h/TQ Apps/plan.tqorvane");
    await tick();
    env.st = { mtimeMs: 5000, size: 3 };
    env.failReload = "Could not read /h/TQ Apps/plan.tqorvane: the file changed before it was read";
    env.duringRead = { mtimeMs: 5000.5, size: 9 };
    await tick();
    await tick();
    expect(env.reloads).toBe(1);
    expect(w.notice).toBe(null);
    env.failReload = false;
    await tick();
    await tick();
    expect(env.reloads).toBe(2);
    expect(env.expected[1]).toEqual({ mtimeMs: 5000.5, size: 9 });
    expect(w.notice).toBe("plan.tqorvane changed on disk. Reloaded.");
    w.dispose();
  });

  it("drops a status that arrives for a replaced baseline", async () => {
    const { env, w } = setup();
    let answer: (st: StatInfo | null) => void = () => {};
    const slow = new ChangeWatcher({
      stat: () => new Promise((r) => (answer = r)),
      path: () => "/a",
      dirty: () => false,
      reload: () => Promise.resolve(),
      findWriter: () => Promise.resolve(null),
      now: () => Date.now(),
      changed: () => {},
    });
    slow.synced("/a");
    const first = answer;
    slow.synced("/a");
    first({ mtimeMs: 1, size: 1 });
    await Promise.resolve();
    expect((slow as unknown as { baseline: { st: unknown } }).baseline.st).toBe(null);
    void env;
    w.dispose();
  });
});
