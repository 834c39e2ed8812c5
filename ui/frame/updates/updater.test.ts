import { afterEach, describe, expect, it, vi } from "vitest";
import type { HostEvent } from "../../host/bridge";
import { checkForUpdate, installAndRestart, type InstallStep } from "./updater";

// The host's bridge object as the page sees it, answering the updater's
// operations and playing progress events on the channel the page names.
interface Host {
  log: string[];
  answers: Map<string, unknown>;
  failures: Map<string, unknown>;
  progress: unknown[];
}

function installHost(): Host {
  const host: Host = { log: [], answers: new Map(), failures: new Map(), progress: [] };
  const listeners = new Map<string, (e: HostEvent<unknown>) => void>();
  const bridge = {
    invoke: async (name: string, args: Record<string, unknown>) => {
      host.log.push(name);
      if (name === "plugin:updater|download_and_install") {
        const listener = listeners.get(String(args.progress));
        for (const payload of host.progress) listener?.({ event: String(args.progress), payload });
      }
      if (host.failures.has(name)) throw host.failures.get(name);
      return host.answers.has(name) ? host.answers.get(name) : null;
    },
    listen: async (event: string, handler: (e: HostEvent<unknown>) => void) => {
      host.log.push("listen");
      listeners.set(event, handler);
      return () => {
        host.log.push("release");
        listeners.delete(event);
      };
    },
    emit: async () => null,
  };
  vi.stubGlobal("window", { __TQ_HOST__: bridge });
  return host;
}

afterEach(() => vi.unstubAllGlobals());

const update = { id: 3, version: "0.2.0", notes: "" };

describe("checkForUpdate", () => {
  it("answers the newer version with its notes and handle", async () => {
    const host = installHost();
    host.answers.set("plugin:updater|check", { id: 3, version: "0.2.0", currentVersion: "0.1.4", notes: "Faster." });
    expect(await checkForUpdate()).toEqual({ id: 3, version: "0.2.0", notes: "Faster." });
  });

  it("answers null when the running version is the newest, and empty notes when there are none", async () => {
    const host = installHost();
    expect(await checkForUpdate()).toBeNull();
    host.answers.set("plugin:updater|check", { id: 1, version: "0.3.0" });
    expect(await checkForUpdate()).toEqual({ id: 1, version: "0.3.0", notes: "" });
  });
});

describe("installAndRestart", () => {
  it("installs with progress, then asks, then restarts", async () => {
    const host = installHost();
    host.progress = [
      { event: "Started", contentLength: 10 },
      { event: "Progress", chunkLength: 4 },
      { event: "Progress", chunkLength: 6 },
      { event: "Finished" },
    ];
    const steps: InstallStep[] = [];
    const ask = vi.fn(async () => {
      host.log.push("ask");
      return true;
    });
    expect(await installAndRestart(update, (s) => steps.push(s), ask)).toBe(true);
    expect(steps).toEqual(["Downloading…", "Downloading…", "Downloading…", "Installing…", "Restarting…"]);
    expect(host.log).toEqual(["listen", "plugin:updater|download_and_install", "release", "ask", "plugin:process|restart"]);
  });

  it("stops before the restart when the question is refused", async () => {
    const host = installHost();
    expect(await installAndRestart(update, () => {}, async () => false)).toBe(false);
    expect(host.log).not.toContain("plugin:process|restart");
    expect(host.log).toContain("plugin:updater|download_and_install");
  });

  it("a failed installation asks nothing and releases its progress channel", async () => {
    const host = installHost();
    host.failures.set("plugin:updater|download_and_install", "The update is signed with another key.");
    const ask = vi.fn(async () => true);
    await expect(installAndRestart(update, () => {}, ask)).rejects.toBe("The update is signed with another key.");
    expect(ask).not.toHaveBeenCalled();
    expect(host.log).toEqual(["listen", "plugin:updater|download_and_install", "release"]);
  });

  it("a failed restart rejects", async () => {
    const host = installHost();
    host.failures.set("plugin:process|restart", "restart refused");
    await expect(installAndRestart(update, () => {}, async () => true)).rejects.toBe("restart refused");
  });
});
