import { afterEach, describe, expect, it, vi } from "vitest";
import { addRecentFile, getRecentFiles, readFileBytes, readFileIfExists, writeFileBytes } from "./files";
import { allowAppExit, permitExit, setDocumentDirty } from "./process";
import { baseName } from "./paths";
import { isNativeHost, type HostEvent } from "./bridge";
import { pickDiagramToOpen, pickSavePath, saveFilters } from "./dialogs";
import { subscribe } from "./events";

interface FakeHost {
  calls: Array<{ name: string; args: unknown }>;
  answers: Map<string, unknown>;
  failures: Map<string, string>;
  listeners: Map<string, (event: HostEvent<unknown>) => void>;
  released: string[];
}

function installHost(name = "__TQ_HOST__"): FakeHost {
  const fake: FakeHost = { calls: [], answers: new Map(), failures: new Map(), listeners: new Map(), released: [] };
  const bridge = {
    invoke: (cmd: string, args: unknown) => {
      fake.calls.push({ name: cmd, args });
      const failure = fake.failures.get(cmd);
      if (failure !== undefined) return Promise.reject(failure);
      return Promise.resolve(fake.answers.has(cmd) ? fake.answers.get(cmd) : null);
    },
    listen: (event: string, handler: (event: HostEvent<unknown>) => void) => {
      fake.listeners.set(event, handler);
      return Promise.resolve(() => {
        fake.released.push(event);
      });
    },
    emit: () => Promise.resolve(null),
  };
  vi.stubGlobal("window", { [name]: bridge });
  return fake;
}

afterEach(() => {
  vi.unstubAllGlobals();
});

describe("baseName", () => {
  it.each([
    ["/a/b/c.tqorvane", "c.tqorvane"],
    ["C:\\x\\y.png", "y.png"],
    ["dir/", "dir/"],
    ["plain.svg", "plain.svg"],
    ["/mixed\\sep/last.pdf", "last.pdf"],
    ["", ""],
    ["/", "/"],
  ])("%s -> %s", (path, name) => {
    expect(baseName(path)).toBe(name);
  });
});

describe("saveFilters", () => {
  it("holds one filter per format", () => {
    expect(saveFilters).toEqual({
      tqorvane: { name: "TQ Orvane diagram", extensions: ["tqorvane"] },
      png: { name: "PNG image", extensions: ["png"] },
      svg: { name: "SVG", extensions: ["svg"] },
      pdf: { name: "PDF", extensions: ["pdf"] },
    });
  });
});

describe("outside the host", () => {
  it("is not the host without a window or without a bridge", () => {
    expect(isNativeHost()).toBe(false);
    vi.stubGlobal("window", {});
    expect(isNativeHost()).toBe(false);
  });

  it("lets the unsaved-state wrappers complete without doing anything", async () => {
    await expect(setDocumentDirty(true)).resolves.toBeUndefined();
    await expect(permitExit()).resolves.toBeUndefined();
    await expect(allowAppExit()).resolves.toBeUndefined();
  });

  it("subscribes to nothing", () => {
    const stop = subscribe("app-menu", () => {});
    expect(() => stop()).not.toThrow();
  });
});

describe("in the host", () => {
  it("recognises either bridge name", () => {
    installHost("__TQ_HOST__");
    expect(isNativeHost()).toBe(true);
    installHost("__HOSTKIT__");
    expect(isNativeHost()).toBe(true);
  });

  it("moves bytes as lists of numbers", async () => {
    const host = installHost();
    host.answers.set("read_file_bytes", [0, 7, 255]);
    expect(await readFileBytes("/d.tqorvane")).toEqual(Uint8Array.from([0, 7, 255]));
    await writeFileBytes("/e.png", Uint8Array.from([1, 2, 250]));
    expect(host.calls.at(-1)).toEqual({ name: "write_file_bytes", args: { path: "/e.png", contents: [1, 2, 250] } });
  });

  it("moves bytes raw where the host offers its byte transport", async () => {
    const host = installHost();
    const binary: Array<{ name: string; args: unknown }> = [];
    const answers: Record<string, unknown> = {
      read_file_bytes: Uint8Array.from([9, 8]),
      read_file_if_exists: null,
      write_file_bytes: null,
    };
    const bridge = (window as unknown as Record<string, Record<string, unknown>>).__TQ_HOST__;
    vi.stubGlobal("window", {
      __TQ_HOST__: {
        ...bridge,
        invokeBinary: (name: string, args: unknown) => {
          binary.push({ name, args });
          return Promise.resolve(answers[name]);
        },
      },
    });
    const bytes = Uint8Array.from([1, 2, 250]);
    expect(await readFileBytes("/d.tqorvane")).toEqual(Uint8Array.from([9, 8]));
    await writeFileBytes("/e.png", bytes);
    expect(await readFileIfExists("/f.log")).toBeNull();
    expect(binary).toEqual([
      { name: "read_file_bytes", args: { path: "/d.tqorvane" } },
      { name: "write_file_bytes", args: { path: "/e.png", contents: bytes } },
      { name: "read_file_if_exists", args: { path: "/f.log" } },
    ]);
    expect((binary[1].args as { contents: Uint8Array }).contents).toBe(bytes);
    expect(host.calls).toEqual([]);
  });

  it("reads a small file that may be missing as bytes or null", async () => {
    const host = installHost();
    host.answers.set("read_file_if_exists", [104, 105]);
    expect(await readFileIfExists("/a")).toEqual(Uint8Array.from([104, 105]));
    host.answers.set("read_file_if_exists", null);
    expect(await readFileIfExists("/b")).toBeNull();
  });

  it.each([
    ["getRecentFiles", () => getRecentFiles(), "get_recent_files", {}],
    ["addRecentFile", () => addRecentFile("/d/plan.tqorvane"), "add_recent_file", { path: "/d/plan.tqorvane" }],
    ["readFileBytes", () => readFileBytes("/d/a.tqorvane"), "read_file_bytes", { path: "/d/a.tqorvane" }],
    ["setDocumentDirty", () => setDocumentDirty(false), "set_document_dirty", { dirty: false }],
    ["permitExit", () => permitExit(), "permit_exit", {}],
    ["allowAppExit", () => allowAppExit(), "allow_app_exit", {}],
  ] as const)("%s calls %s with its arguments", async (_wrapper, call, command, args) => {
    const host = installHost();
    host.answers.set("read_file_bytes", []);
    await call();
    expect(host.calls).toEqual([{ name: command, args }]);
  });

  it("passes the host's error text through, except for the dirty flag", async () => {
    const host = installHost();
    host.failures.set("read_file_bytes", "Could not read /x: No such file or directory");
    host.failures.set("set_document_dirty", "broken");
    host.failures.set("permit_exit", "refused");
    await expect(readFileBytes("/x")).rejects.toBe("Could not read /x: No such file or directory");
    await expect(setDocumentDirty(true)).resolves.toBeUndefined();
    await expect(permitExit()).rejects.toBe("refused");
    expect(host.calls.map((c) => c.name)).toEqual(["read_file_bytes", "set_document_dirty", "permit_exit"]);
  });

  it("takes only a text from the open dialog", async () => {
    const host = installHost();
    host.answers.set("plugin:dialog|open", null);
    expect(await pickDiagramToOpen()).toBeNull();
    host.answers.set("plugin:dialog|open", ["/a", "/b"]);
    expect(await pickDiagramToOpen()).toBeNull();
    host.answers.set("plugin:dialog|open", "/home/u/plan.tqorvane");
    expect(await pickDiagramToOpen()).toBe("/home/u/plan.tqorvane");
    expect(host.calls[0].args).toEqual({
      options: {
        title: "Open diagram",
        multiple: false,
        directory: false,
        filters: [
          { name: "TQ Orvane diagram", extensions: ["tqorvane"] },
          { name: "All files", extensions: ["*"] },
        ],
      },
    });
  });

  it("offers the format's filter in the save dialog", async () => {
    const host = installHost();
    host.answers.set("plugin:dialog|save", "/tmp/out.svg");
    expect(await pickSavePath("Untitled.svg", "svg")).toBe("/tmp/out.svg");
    expect(host.calls[0].args).toEqual({
      options: { title: "Save As", defaultPath: "Untitled.svg", filters: [{ name: "SVG", extensions: ["svg"] }] },
    });
  });

  it("releases a subscription that completes after its component went away", async () => {
    const host = installHost();
    const stop = subscribe("app-open-path", () => {});
    stop();
    await vi.waitFor(() => expect(host.released).toEqual(["app-open-path"]));
  });

  it("delivers events until released", async () => {
    const host = installHost();
    const seen: unknown[] = [];
    const stop = subscribe<string>("app-menu", (e) => seen.push(e.payload));
    await vi.waitFor(() => expect(host.listeners.has("app-menu")).toBe(true));
    host.listeners.get("app-menu")!({ event: "app-menu", payload: "file-save" });
    expect(seen).toEqual(["file-save"]);
    stop();
    expect(host.released).toEqual(["app-menu"]);
  });
});
