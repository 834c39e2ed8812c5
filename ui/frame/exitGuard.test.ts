import { afterEach, describe, expect, it, vi } from "vitest";
import { createExitGuard, documentDisplayName, unsavedQuestion } from "./exitGuard";
import type { GuardInputs, PendingQuestion, UnsavedAnswer } from "./exitGuard";
import { loadEventClient } from "../host/events";
import { loadWindowClient } from "../host/window";
import type { HostEvent } from "../host/bridge";

// The event client is loaded on first use; on a busy machine that import alone
// can take longer than waitFor's default second.
const SLOW_MACHINE = { timeout: 10_000 };

/** The host's bindings as the shell places them on the window: commands answered from a table, events delivered by hand. */
interface FakeHost {
  calls: string[];
  failures: Set<string>;
  fire: (event: string) => void;
  listening: () => string[];
}

function installHost(): FakeHost {
  const listeners = new Map<string, (event: HostEvent<unknown>) => void>();
  const host: FakeHost = {
    calls: [],
    failures: new Set(),
    fire: (event) => listeners.get(event)?.({ event, payload: null }),
    listening: () => [...listeners.keys()].sort(),
  };
  const bridge = {
    invoke: (name: string, args: unknown) => {
      host.calls.push(name === "set_document_dirty" ? `${name} ${JSON.stringify(args)}` : name);
      return host.failures.has(name) ? Promise.reject(`${name} failed`) : Promise.resolve(null);
    },
    listen: (event: string, handler: (event: HostEvent<unknown>) => void) => {
      listeners.set(event, handler);
      return Promise.resolve(() => listeners.delete(event));
    },
    emit: () => Promise.resolve(null),
  };
  vi.stubGlobal("window", { __TQ_HOST__: bridge });
  return host;
}

afterEach(() => vi.unstubAllGlobals());

/** A guard over inputs the test changes, with the question shown on a screen the test reads and answers. */
function guardWith(initial: Partial<GuardInputs> = {}) {
  const inputs: GuardInputs = { dirty: true, name: "Plan.tqorvane", save: async () => true, ...initial };
  let shown: PendingQuestion | null = null;
  const shownNames: Array<string | null> = [];
  const guard = createExitGuard(
    () => inputs,
    (q) => {
      shown = q;
      shownNames.push(q ? q.name : null);
    },
  );
  const answer = async (a: UnsavedAnswer) => {
    await vi.waitFor(() => expect(shown).not.toBeNull(), SLOW_MACHINE);
    shown!.answer(a);
  };
  return { guard, inputs, answer, shown: () => shown, shownNames };
}

const settle = () => new Promise((ok) => setTimeout(ok, 0));

describe("documentDisplayName and the question", () => {
  it.each([
    [undefined, "Untitled"],
    [null, "Untitled"],
    ["", "Untitled"],
    ["   ", "Untitled"],
    ["/Users/u/Plan.tqorvane", "Plan.tqorvane"],
    ["C:\\Users\\u\\Plan.tqorvane", "Plan.tqorvane"],
    ["  Plan.tqorvane  ", "Plan.tqorvane"],
    ["  /a/b/  ", "/a/b/"],
    ["Untitled.tqorvane", "Untitled.tqorvane"],
  ])("%j shows as %j", (name, shown) => {
    expect(documentDisplayName(name)).toBe(shown);
  });

  it("asks about the display name", () => {
    expect(unsavedQuestion("/home/u/Org chart.tqorvane")).toBe("Do you want to save changes to Org chart.tqorvane?");
  });
});

describe("confirmLeave", () => {
  it("goes on at once for a clean document, showing nothing", async () => {
    const g = guardWith({ dirty: false });
    await expect(g.guard.confirmLeave()).resolves.toBe(true);
    expect(g.shownNames).toEqual([]);
  });

  it.each<[UnsavedAnswer, boolean | "throws", boolean, number]>([
    ["cancel", true, false, 0],
    ["dont-save", true, true, 0],
    ["save", true, true, 1],
    ["save", false, false, 1],
    ["save", "throws", false, 1],
  ])("answered %s with a save that gives %s: %s", async (answer, saveResult, expected, saves) => {
    let saved = 0;
    const g = guardWith({
      save: async () => {
        saved += 1;
        if (saveResult === "throws") throw new Error("disk full");
        return saveResult;
      },
    });
    const result = g.guard.confirmLeave();
    await g.answer(answer);
    await expect(result).resolves.toBe(expected);
    expect(saved).toBe(saves);
    // The dialog went away before the answer was delivered.
    expect(g.shownNames).toEqual(["Plan.tqorvane", null]);
  });

  it("shows the name as it was when asked and saves with the inputs as they are when answered", async () => {
    const calls: string[] = [];
    const g = guardWith({ name: "/x/First.tqorvane" });
    const result = g.guard.confirmLeave();
    g.inputs.name = "Second.tqorvane";
    g.inputs.save = async () => {
      calls.push("second save");
      return true;
    };
    expect(g.shown()!.name).toBe("First.tqorvane");
    await g.answer("save");
    await expect(result).resolves.toBe(true);
    expect(calls).toEqual(["second save"]);
  });

  it("a second question takes the place of the first, whose asker is told no", async () => {
    const g = guardWith();
    const first = g.guard.confirmLeave();
    await settle();
    g.inputs.name = "Other.tqorvane";
    const second = g.guard.confirmLeave();
    await expect(first).resolves.toBe(false);
    expect(g.shown()!.name).toBe("Other.tqorvane");
    await g.answer("dont-save");
    await expect(second).resolves.toBe(true);
    expect(g.shown()).toBeNull();
  });

  it("an answer to a question that was replaced changes nothing", async () => {
    const g = guardWith();
    void g.guard.confirmLeave();
    await settle();
    const stale = g.shown()!;
    const second = g.guard.confirmLeave();
    stale.answer("dont-save");
    expect(g.shown()).not.toBeNull();
    g.shown()!.answer("cancel");
    await expect(second).resolves.toBe(false);
  });
});

describe("the shell's side", () => {
  it("outside the host sends nothing and subscribes to nothing", async () => {
    vi.stubGlobal("window", {});
    const g = guardWith();
    g.guard.mirrorDirty(true);
    const release = g.guard.start();
    await settle();
    release();
  });

  it("mirrors the unsaved state and ignores a failure", async () => {
    const host = installHost();
    const g = guardWith();
    g.guard.mirrorDirty(true);
    host.failures.add("set_document_dirty");
    g.guard.mirrorDirty(false);
    await settle();
    expect(host.calls).toEqual(['set_document_dirty {"dirty":true}', 'set_document_dirty {"dirty":false}']);
  });

  it("subscribes to the close request and the held-back quit, and releases both", async () => {
    const host = installHost();
    const g = guardWith();
    const release = g.guard.start();
    await vi.waitFor(() => expect(host.listening()).toEqual(["app-exit-requested", "hostkit://close-requested"]), SLOW_MACHINE);
    release();
    expect(host.listening()).toEqual([]);
  });

  it("releases subscriptions that complete after the guard went away", async () => {
    const host = installHost();
    const g = guardWith();
    g.guard.start()();
    // Both clients loaded: the subscriptions have completed, and were released.
    await Promise.all([loadEventClient(), loadWindowClient()]);
    await settle();
    await settle();
    expect(host.listening()).toEqual([]);
  });

  /** Starts the guard in the host and answers a function that requests the window's close. */
  async function started(initial: Partial<GuardInputs> = {}) {
    const host = installHost();
    const g = guardWith(initial);
    g.guard.start();
    await vi.waitFor(() => expect(host.listening()).toContain("hostkit://close-requested"), SLOW_MACHINE);
    return { host, g };
  }

  it("closing a clean window permits the exit, then destroys the window, with no question", async () => {
    const { host, g } = await started({ dirty: false });
    host.fire("hostkit://close-requested");
    await vi.waitFor(() => expect(host.calls).toEqual(["permit_exit", "plugin:window|destroy"]), SLOW_MACHINE);
    expect(g.shownNames).toEqual([]);
  });

  it.each<[UnsavedAnswer, string[]]>([
    ["dont-save", ["permit_exit", "plugin:window|destroy"]],
    ["save", ["permit_exit", "plugin:window|destroy"]],
    ["cancel", []],
  ])("closing a dirty window answered %s sends %j", async (answer, calls) => {
    const { host, g } = await started();
    host.fire("hostkit://close-requested");
    await g.answer(answer);
    await settle();
    await settle();
    expect(host.calls).toEqual(calls);
  });

  it("after consent a close passes without a question, even when destroying failed", async () => {
    const { host, g } = await started();
    host.failures.add("permit_exit");
    host.fire("hostkit://close-requested");
    await g.answer("dont-save");
    await vi.waitFor(() => expect(host.calls).toEqual(["permit_exit"]), SLOW_MACHINE);
    host.failures.clear();
    host.fire("hostkit://close-requested");
    // Not prevented: the window client destroys the window itself.
    await vi.waitFor(() => expect(host.calls).toEqual(["permit_exit", "plugin:window|destroy"]), SLOW_MACHINE);
    expect(g.shownNames).toEqual(["Plan.tqorvane", null]);
  });

  it.each<[UnsavedAnswer, boolean, string[]]>([
    ["save", true, ["allow_app_exit"]],
    ["save", false, []],
    ["dont-save", true, ["allow_app_exit"]],
    ["cancel", true, []],
  ])("a held-back quit answered %s (save gives %s) sends %j", async (answer, saveResult, calls) => {
    const { host, g } = await started({ save: async () => saveResult });
    host.fire("app-exit-requested");
    await g.answer(answer);
    await settle();
    expect(host.calls).toEqual(calls);
  });

  it("a held-back quit with a clean document exits at once", async () => {
    const { host } = await started({ dirty: false });
    host.fire("app-exit-requested");
    await vi.waitFor(() => expect(host.calls).toEqual(["allow_app_exit"]), SLOW_MACHINE);
  });

  it.each<[string, string, boolean]>([
    ["a close", "hostkit://close-requested", true],
    ["a held-back quit", "app-exit-requested", true],
    ["a close whose last step fails", "hostkit://close-requested", false],
  ])("%s finishes the work before leaving first", async (_name, event, succeeds) => {
    const calls: string[] = [];
    const { host } = await started({
      dirty: false,
      beforeExit: async () => {
        await settle();
        calls.push("before-exit");
        if (!succeeds) throw new Error("gone");
      },
    });
    host.calls = calls;
    host.fire(event);
    await vi.waitFor(() => expect(calls.length).toBeGreaterThan(1));
    expect(calls.slice(0, 2)).toEqual(["before-exit", event === "app-exit-requested" ? "allow_app_exit" : "permit_exit"]);
  });
});
