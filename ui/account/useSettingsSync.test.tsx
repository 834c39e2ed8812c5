// @vitest-environment jsdom
// Settings sync as the frame mounts it: started once and only in the desktop
// host, told about every later change of the values but not the first ones.
import { act } from "react";
import { createRoot } from "react-dom/client";
import { afterEach, describe, expect, it } from "vitest";
import type { HostBridge } from "../host/bridge";
import { AccountStore } from "./accountStore";
import { until } from "./testInstallation";
import { useSettingsSync } from "./useSettingsSync";

const META = "haldenor.account.tq-orvane";
const KEYS = ["tqorvane.appearance", "tqorvane.palette"];
(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

function Probe({ values, store }: { values: string[]; store: AccountStore }) {
  useSettingsSync("tq-orvane", KEYS, values, () => {}, store);
  return null;
}

function hostWithoutAccount(commands: string[]): HostBridge {
  return {
    invoke: async (name) => {
      commands.push(name);
      return null;
    },
    listen: async () => () => {},
    emit: async () => null,
  };
}

afterEach(() => {
  delete (window as unknown as Record<string, unknown>).__TQ_HOST__;
  localStorage.clear();
});

describe("useSettingsSync", () => {
  it("in the host: starts the store once and stamps only later changes", async () => {
    const commands: string[] = [];
    (window as unknown as Record<string, unknown>).__TQ_HOST__ = hostWithoutAccount(commands);
    const store = new AccountStore();
    const root = createRoot(document.createElement("div"));
    await act(async () => root.render(<Probe values={["system", "velmora"]} store={store} />));
    await until(() => commands.includes("tq_account_get_secret"));
    expect(localStorage.getItem(META)).toBeNull();
    await act(async () => root.render(<Probe values={["system", "velmora"]} store={store} />));
    expect(localStorage.getItem(META)).toBeNull();
    await act(async () => root.render(<Probe values={["dark", "velmora"]} store={store} />));
    expect(JSON.parse(localStorage.getItem(META)!).localChangedAt).toBeGreaterThan(0);
    expect(commands.filter((c) => c === "tq_account_get_secret")).toHaveLength(1);
    await act(async () => root.unmount());
  });

  it("outside the host: never starts the store and records nothing", async () => {
    const store = new AccountStore();
    const root = createRoot(document.createElement("div"));
    await act(async () => root.render(<Probe values={["system", "velmora"]} store={store} />));
    await act(async () => root.render(<Probe values={["dark", "miami"]} store={store} />));
    expect(localStorage.getItem(META)).toBeNull();
    expect(store.getState()).toEqual({ status: "signed-out" });
    await act(async () => root.unmount());
  });
});
