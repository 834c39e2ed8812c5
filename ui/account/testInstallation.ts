// One installation of the application for the account tests: the store with
// its own keychain, local storage and clock, behind a host bridge that the
// test provides, talking to a real (fake) account service over loopback. The
// bridge's opener plays the system browser: it follows the authorize URL and
// hands the redirect's query to the page as the listener would.

import type { HostBridge, HostEvent } from "../host/bridge";
import { MemoryStorage } from "../host/settings.memoryStorage";
import { AccountStore } from "./accountStore";
import { accountDepsFor } from "./hostBindings";
import type { AccountCallback, AccountState } from "./types";

export const APP_ID = "tq-orvane";
export const SYNC_KEYS = ["tqorvane.appearance", "tqorvane.palette"];

let nextPort = 41000;

export interface Installation {
  store: AccountStore;
  storage: MemoryStorage;
  keychain: Map<string, string>;
  commands: string[];
  /** The arguments of each `tq_account_listen`. */
  listens: unknown[];
  applied: Record<string, unknown>[];
  states: AccountState[];
  /** Added to the wall clock of the store. */
  clockOffset: number;
  /** When set, the store's clock stands still at this time (plus the offset). */
  frozenAt: number | null;
  /** Changes the redirect's query before it reaches the page; "drop" loses it (the browser was closed). */
  browser: { rewrite?: (query: URLSearchParams, port: number) => AccountCallback | "drop" };
  deviceName: string | null;
  /** What went wrong in the browser, which the page never hears of. */
  browserErrors: unknown[];
  emit(payload: AccountCallback): void;
  /** Lets the browser flows started so far finish. */
  settle(): Promise<void>;
}

export function makeInstallation(origin: string, options: { secret?: string } = {}): Installation {
  const handlers = new Set<(e: HostEvent<unknown>) => void>();
  const flows: Promise<void>[] = [];
  const inst: Installation = {
    store: new AccountStore(),
    storage: new MemoryStorage(),
    keychain: new Map(),
    commands: [],
    listens: [],
    applied: [],
    states: [],
    clockOffset: 0,
    frozenAt: null,
    browser: {},
    deviceName: "Test laptop",
    browserErrors: [],
    emit(payload) {
      for (const h of [...handlers]) h({ event: "tq-account-callback", payload });
    },
    async settle() {
      await Promise.all(flows);
    },
  };
  if (options.secret !== undefined) inst.keychain.set(APP_ID, options.secret);
  const ports = new Set<number>();

  async function browse(url: string) {
    const res = await fetch(url, { redirect: "manual" });
    const location = res.headers.get("location");
    if (res.status !== 302 || !location) throw new Error(`authorize answered ${res.status}`);
    const back = new URL(location);
    const port = Number(back.port);
    if (back.origin !== `http://127.0.0.1:${port}` || back.pathname !== "/callback" || !ports.has(port)) {
      throw new Error("redirect to an unknown listener: " + back.origin);
    }
    const rewritten = inst.browser.rewrite?.(back.searchParams, port);
    if (rewritten === "drop") return;
    const payload: AccountCallback = rewritten ?? { port };
    if (!rewritten) for (const k of ["code", "state", "error"] as const) if (back.searchParams.has(k)) payload[k] = back.searchParams.get(k)!;
    inst.emit(payload);
  }

  const bridge: HostBridge = {
    async invoke(name, args) {
      inst.commands.push(name);
      const a = (args ?? {}) as Record<string, string>;
      switch (name) {
        case "tq_account_listen": {
          inst.listens.push(args);
          const port = nextPort++;
          ports.add(port);
          return port;
        }
        case "tq_account_device_name":
          if (inst.deviceName === null) throw "no name";
          return inst.deviceName;
        case "tq_account_get_secret":
          return inst.keychain.get(a.appId) ?? null;
        case "tq_account_set_secret":
          inst.keychain.set(a.appId, a.value);
          return null;
        case "tq_account_delete_secret":
          inst.keychain.delete(a.appId);
          return null;
        case "plugin:opener|open_url":
          flows.push(browse(a.url).catch((e: unknown) => void inst.browserErrors.push(e)));
          return null;
        default:
          throw `Command ${name} not found`;
      }
    },
    async listen(_event, handler) {
      handlers.add(handler);
      return () => handlers.delete(handler);
    },
    async emit() {
      return null;
    },
  };
  const deps = { ...accountDepsFor(bridge, inst.storage), now: () => (inst.frozenAt ?? Date.now()) + inst.clockOffset };
  inst.store.subscribe((s) => inst.states.push(s));
  void inst.store.init({ appId: APP_ID, keys: SYNC_KEYS, onApplied: (p) => inst.applied.push(p), origin }, deps);
  return inst;
}

/** Resolves when the test holds, polling every 10 ms, or fails after a while. */
export async function until(test: () => boolean, ms = 10_000): Promise<void> {
  const end = Date.now() + ms;
  while (!test()) {
    if (Date.now() > end) throw new Error("condition never held");
    await new Promise((r) => setTimeout(r, 10));
  }
}

/** Resolves when the store's state satisfies the test, or fails after a while. */
export function waitForState(inst: Installation, test: (s: AccountState) => boolean, ms = 10_000): Promise<AccountState> {
  return new Promise((resolve, reject) => {
    let unsubscribe: (() => void) | null = null;
    const timer = setTimeout(() => {
      unsubscribe?.();
      reject(new Error("state never came: " + JSON.stringify(inst.store.getState())));
    }, ms);
    let done = false;
    unsubscribe = inst.store.subscribe((s) => {
      if (done || !test(s)) return;
      done = true;
      clearTimeout(timer);
      queueMicrotask(() => unsubscribe?.());
      resolve(s);
    });
  });
}
