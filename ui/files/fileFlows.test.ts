import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { createDocument, type DiagramDocument } from "../model/document";
import type { FileStat, RecentFile } from "../host/files";
import { defaultSaveName, makeFileFlows, type FileFlowHost } from "./fileFlows";
import { loadDocumentBytes, saveDocumentBytes } from "./format";
import type { StatInfo } from "./quietNative";

// A host bridge with an in-memory disk: what the shell's file commands would do.
interface FakeShell {
  files: Map<string, Uint8Array>;
  recent: RecentFile[];
  calls: string[];
  dialogs: Array<{ name: string; options: Record<string, unknown> }>;
  dialogAnswer: string | null;
  failWrite: boolean;
  failRecent: boolean;
  /** Paths whose last save the shell finds cut short and puts right. */
  unfinished: Set<string>;
  /** Runs while the write is under way, before it answers. */
  duringWrite?: () => void;
  /** The status of each file, where the test gives one. */
  stats: Map<string, FileStat>;
  /** Runs as a read starts, before the file opened is compared with the status expected. */
  beforeRead?: () => void;
  /** The status each read expected. */
  expects: Array<FileStat | undefined>;
}

function installShell(): FakeShell {
  const shell: FakeShell = { files: new Map(), recent: [], calls: [], dialogs: [], dialogAnswer: null, failWrite: false, failRecent: false, unfinished: new Set(), stats: new Map(), expects: [] };
  const bridge = {
    async invoke(name: string, args: Record<string, unknown>) {
      shell.calls.push(name);
      switch (name) {
        case "read_file_bytes": {
          shell.beforeRead?.();
          const data = shell.files.get(args.path as string);
          if (!data) throw "Could not read " + String(args.path) + ": No such file or directory";
          const expect = args.expect as FileStat | undefined;
          shell.expects.push(expect);
          const st = shell.stats.get(args.path as string);
          if (expect && JSON.stringify(expect) !== JSON.stringify(st)) throw "Could not read " + String(args.path) + ": the file changed before it was read";
          return Array.from(data);
        }
        case "file_stat":
          return shell.stats.get(args.path as string) ?? null;
        case "repair_unfinished_save":
          return shell.unfinished.delete(args.path as string);
        case "write_file_bytes":
          shell.duringWrite?.();
          if (shell.failWrite) throw "Could not write " + String(args.path) + ": Permission denied";
          shell.files.set(args.path as string, Uint8Array.from(args.contents as number[]));
          return { mtime_ms: 1700000000123.5, size: (args.contents as number[]).length };
        case "add_recent_file": {
          if (shell.failRecent) throw "recent store unreadable";
          const path = args.path as string;
          shell.recent = [{ path, name: path.slice(path.lastIndexOf("/") + 1) }, ...shell.recent.filter((r) => r.path !== path)].slice(0, 12);
          return shell.recent;
        }
        case "plugin:dialog|open":
        case "plugin:dialog|save":
          shell.dialogs.push({ name, options: (args as { options: Record<string, unknown> }).options });
          return shell.dialogAnswer;
        default:
          throw "Command " + name + " not found";
      }
    },
    listen: () => Promise.resolve(() => {}),
    emit: () => Promise.resolve(null),
  };
  vi.stubGlobal("window", { __TQ_HOST__: bridge });
  return shell;
}

// The editor's side of the flows, as plain state.
function makeHost(answer = true) {
  const state = {
    document: createDocument(),
    fileName: "Untitled.tqorvane",
    path: null as string | null,
    dirty: false,
    status: "Draw a shape, or start from a template.",
    recent: [] as RecentFile[],
    synced: [] as Array<string | null>,
    syncedStatus: [] as Array<StatInfo | null | undefined>,
    loadedStatus: [] as Array<StatInfo | null | undefined>,
    downloads: [] as Array<{ name: string; bytes: Uint8Array; mime: string }>,
    asked: 0,
    picked: null as File | null,
  };
  const host: FileFlowHost = {
    current: () => state,
    async loadIntoEditor(doc, name, path, opened, alreadyAsked = false, st) {
      if (!alreadyAsked && !(await host.confirmLeave())) return false;
      state.loadedStatus.push(st);
      Object.assign(state, { document: doc, fileName: name, path, dirty: !opened, status: (opened ? "Opened " : "Started ") + name });
      state.synced.push(path);
      return true;
    },
    setFile(fileName, path) {
      Object.assign(state, { fileName, path });
    },
    markClean: () => void (state.dirty = false),
    setStatus: (t) => void (state.status = t),
    setRecentFiles: (l) => void (state.recent = l),
    recentFiles: () => state.recent,
    confirmLeave: () => {
      state.asked++;
      return Promise.resolve(answer);
    },
    synced: (p, st) => {
      state.synced.push(p);
      state.syncedStatus.push(st);
    },
    download: (name, bytes, mime) => void state.downloads.push({ name, bytes, mime }),
    pickPageFile: () => Promise.resolve(state.picked),
  };
  return { state, host, flows: makeFileFlows(host) };
}

const edited = (doc: DiagramDocument): DiagramDocument => ({ ...doc, pages: doc.pages.map((p) => ({ ...p, name: p.name + "!" })) });

afterEach(() => vi.unstubAllGlobals());

describe("defaultSaveName", () => {
  it.each([
    ["Untitled.tqorvane", "Untitled.tqorvane"],
    ["Org chart.tqorvane", "Org chart.tqorvane"],
    ["plan.json", "plan.tqorvane"],
    ["plan.TQORVANE", "plan.tqorvane"],
    ["archive.tar.gz", "archive.tar.tqorvane"],
    ["notes", "notes.tqorvane"],
    ["trailing.", "trailing..tqorvane"],
  ])("%s proposes %s", (name, expected) => {
    expect(defaultSaveName(name)).toBe(expected);
  });
});

describe("saving in the desktop host", () => {
  let shell: FakeShell;
  beforeEach(() => {
    shell = installShell();
  });

  it("asks for a path once, then saves to it without a dialog; Save As always asks", async () => {
    const { state, flows } = makeHost();
    state.dirty = true;
    shell.dialogAnswer = "/home/u/Plan.tqorvane";
    expect(await flows.saveDiagram(false)).toBe(true);
    expect(shell.dialogs).toEqual([
      { name: "plugin:dialog|save", options: { title: "Save As", defaultPath: "Untitled.tqorvane", filters: [{ name: "TQ Orvane diagram", extensions: ["tqorvane"] }] } },
    ]);
    expect(state).toMatchObject({ path: "/home/u/Plan.tqorvane", fileName: "Plan.tqorvane", dirty: false, status: "Saved Plan.tqorvane" });
    expect(state.synced).toEqual(["/home/u/Plan.tqorvane"]);
    // The watcher's baseline is the file the save wrote, as the shell answered it.
    expect(state.syncedStatus).toEqual([{ mtimeMs: 1700000000123.5, size: shell.files.get("/home/u/Plan.tqorvane")!.length }]);
    expect(state.recent.map((r) => r.path)).toEqual(["/home/u/Plan.tqorvane"]);
    expect((await loadDocumentBytes(shell.files.get("/home/u/Plan.tqorvane")!)).pages[0].id).toBe(state.document.pages[0].id);

    expect(await flows.saveDiagram(false)).toBe(true);
    expect(shell.dialogs).toHaveLength(1);
    expect(state.recent).toHaveLength(1);

    shell.dialogAnswer = "/home/u/Copy.tqorvane";
    expect(await flows.saveDiagram(true)).toBe(true);
    expect(shell.dialogs[1].options.defaultPath).toBe("/home/u/Plan.tqorvane");
    expect(state.recent.map((r) => r.path)).toEqual(["/home/u/Copy.tqorvane", "/home/u/Plan.tqorvane"]);
  });

  it("a cancelled dialog changes nothing", async () => {
    const { state, flows } = makeHost();
    state.dirty = true;
    expect(await flows.saveDiagram(false)).toBe(false);
    expect(state).toMatchObject({ path: null, dirty: true, status: "Draw a shape, or start from a template." });
    expect(shell.calls).not.toContain("write_file_bytes");
  });

  it("a refused write leaves the state as it was and says so", async () => {
    const { state, flows } = makeHost();
    Object.assign(state, { path: "/ro/a.tqorvane", fileName: "a.tqorvane", dirty: true });
    shell.failWrite = true;
    expect(await flows.saveDiagram(false)).toBe(false);
    expect(state).toMatchObject({ path: "/ro/a.tqorvane", fileName: "a.tqorvane", dirty: true, status: "Could not save the diagram." });
    expect(state.synced).toEqual([]);
  });

  it("a save whose file was written counts as saved when only the recent list fails", async () => {
    const { state, flows } = makeHost();
    state.dirty = true;
    state.recent = [{ path: "/old", name: "old" }];
    shell.failRecent = true;
    shell.dialogAnswer = "/home/u/b.tqorvane";
    expect(await flows.saveDiagram(false)).toBe(true);
    expect(state).toMatchObject({ path: "/home/u/b.tqorvane", dirty: false, status: "Saved b.tqorvane" });
    expect(state.recent).toEqual([{ path: "/old", name: "old" }]);
  });

  it("edits made while the save is under way stay unsaved", async () => {
    const { state, flows } = makeHost();
    const before = state.document;
    Object.assign(state, { path: "/home/u/c.tqorvane", fileName: "c.tqorvane", dirty: true });
    shell.duringWrite = () => {
      state.document = edited(state.document);
    };
    expect(await flows.saveDiagram(false)).toBe(true);
    expect(state.dirty).toBe(true);
    expect((await loadDocumentBytes(shell.files.get("/home/u/c.tqorvane")!)).pages[0].name).toBe(before.pages[0].name);
  });
});

describe("opening in the desktop host", () => {
  let shell: FakeShell;
  beforeEach(() => {
    shell = installShell();
  });

  it("opens a file clean, named after it, and puts it on top of the recent list", async () => {
    const doc = createDocument("Loaded");
    shell.files.set("/d/one.tqorvane", await saveDocumentBytes(doc));
    const { state, flows } = makeHost();
    state.dirty = true;
    shell.dialogAnswer = "/d/one.tqorvane";
    await flows.openDiagram();
    expect(shell.dialogs[0]).toEqual({
      name: "plugin:dialog|open",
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
    expect(state).toMatchObject({ fileName: "one.tqorvane", path: "/d/one.tqorvane", dirty: false, status: "Opened one.tqorvane", asked: 1 });
    expect(state.document.pages[0].name).toBe("Loaded");
    expect(state.synced).toEqual(["/d/one.tqorvane"]);
    expect(state.recent[0].path).toBe("/d/one.tqorvane");
  });

  it.each([
    ["a file the reader refuses", "/d/bad.tqorvane", "This file is not a TQ Orvane diagram."],
    ["a path that is gone", "/d/gone.tqorvane", "Could not open that file."],
  ])("%s keeps the previous document", async (_name, path, message) => {
    shell.files.set("/d/bad.tqorvane", new TextEncoder().encode("not json"));
    const { state, flows } = makeHost();
    const previous = state.document;
    await flows.openPath(path);
    expect(state).toMatchObject({ document: previous, path: null, status: message });
    expect(state.recent).toEqual([]);
  });

  it("says when the file was put back as it was before a save that did not finish", async () => {
    shell.files.set("/d/one.tqorvane", await saveDocumentBytes(createDocument("Kept")));
    shell.unfinished.add("/d/one.tqorvane");
    const { state, flows } = makeHost();
    await flows.openPath("/d/one.tqorvane");
    expect(state).toMatchObject({ path: "/d/one.tqorvane", dirty: false, status: "Opened one.tqorvane as it was before a save that did not finish." });
    expect(shell.calls).toEqual(["repair_unfinished_save", "file_stat", "read_file_bytes", "add_recent_file"]);
    await flows.openPath("/d/one.tqorvane");
    expect(state.status).toBe("Opened one.tqorvane");
  });

  it("loads only the file whose status it took first, and hands that status on as the file's", async () => {
    const v1 = { mtime_ms: 1700000000001.5, size: 3, ino: 41, dev: 7 };
    const v2 = { mtime_ms: 1700000000001.5, size: 3, ino: 42, dev: 7 };
    shell.files.set("/d/one.tqorvane", await saveDocumentBytes(createDocument("Mine")));
    shell.stats.set("/d/one.tqorvane", v1);
    const { state, flows } = makeHost();
    await flows.openPath("/d/one.tqorvane");
    expect(shell.expects).toEqual([v1]);
    expect(state.loadedStatus).toEqual([{ mtimeMs: v1.mtime_ms, size: 3, ino: 41, dev: 7 }]);
    // An agent's version renamed in between the status and the read: read afresh, once.
    shell.expects = [];
    state.loadedStatus = [];
    shell.stats.set("/d/one.tqorvane", v1);
    shell.beforeRead = () => {
      shell.beforeRead = undefined;
      shell.stats.set("/d/one.tqorvane", v2);
    };
    const agents = await saveDocumentBytes(createDocument("Agent's"));
    shell.files.set("/d/one.tqorvane", agents);
    await flows.openPath("/d/one.tqorvane");
    expect(shell.expects).toEqual([v1, v2]);
    expect(state.document.pages[0].name).toBe("Agent's");
    expect(state.loadedStatus).toEqual([{ mtimeMs: v2.mtime_ms, size: 3, ino: 42, dev: 7 }]);
    // A file that keeps changing is not read a third time.
    shell.expects = [];
    let n = 50;
    shell.beforeRead = () => shell.stats.set("/d/one.tqorvane", { ...v2, ino: n++ });
    await flows.openPath("/d/one.tqorvane");
    expect(shell.expects).toHaveLength(2);
    expect(state.status).toBe("Could not open that file.");
  });

  it("a declined question reads nothing", async () => {
    const { state, flows } = makeHost(false);
    await flows.openPath("/d/one.tqorvane");
    expect(shell.calls).toEqual([]);
    expect(state.asked).toBe(1);
  });

  it("a cancelled open dialog does nothing", async () => {
    const { state, flows } = makeHost();
    await flows.openDiagram();
    expect(state.asked).toBe(0);
    expect(shell.calls).toEqual(["plugin:dialog|open"]);
  });
});

describe("where the desktop host's file dialogs start", () => {
  const recentOf = (paths: string[]): RecentFile[] => paths.map((path) => ({ path, name: path.slice(path.lastIndexOf("/") + 1) }));
  it.each<[string, string | null, string[], string, string | undefined]>([
    ["beside the document", "/docs/plan.tqorvane", ["/else/x.tqorvane"], "/docs/plan.tqorvane", "/docs"],
    ["beside the most recent file when the document has no path", null, ["/recent/a.tqorvane", "/older/b.tqorvane"], "/recent/Untitled.tqorvane", "/recent"],
    ["at the root for a document there", "/plan.tqorvane", [], "/plan.tqorvane", "/"],
    ["where the shell chooses, with neither", null, [], "Untitled.tqorvane", undefined],
  ])("%s", async (_case, path, recent, saveAt, openIn) => {
    const shell = installShell();
    const { state, flows } = makeHost();
    Object.assign(state, { path, fileName: path === null ? "Untitled.tqorvane" : path.slice(path.lastIndexOf("/") + 1), recent: recentOf(recent) });
    await flows.saveDiagram(true);
    await flows.openDiagram();
    expect(shell.dialogs.map((d) => [d.name, d.options.defaultPath])).toEqual([
      ["plugin:dialog|save", saveAt],
      ["plugin:dialog|open", openIn],
    ]);
  });
});

describe("in a plain web page", () => {
  it("saving downloads the default name and marks clean only the document written", async () => {
    const { state, flows } = makeHost();
    Object.assign(state, { fileName: "plan.json", dirty: true });
    expect(await flows.saveDiagram(false)).toBe(true);
    expect(state.downloads.map((d) => [d.name, d.mime])).toEqual([["plan.tqorvane", "application/vnd.tqorvane.diagram"]]);
    expect(state).toMatchObject({ fileName: "plan.json", path: null, dirty: false, status: "Saved plan.tqorvane" });

    // An edit that lands while the bytes are made stays unsaved.
    const racing = makeHost();
    racing.state.dirty = true;
    const first = racing.state.document;
    let reads = 0;
    racing.host.current = () => ({ ...racing.state, document: reads++ === 0 ? first : edited(first) });
    expect(await racing.flows.saveDiagram(false)).toBe(true);
    expect(racing.state.dirty).toBe(true);
  });

  it("opening takes the picked file's name, without a path", async () => {
    const { state, flows } = makeHost();
    state.picked = new File([(await saveDocumentBytes(createDocument("Picked"))) as BlobPart], "mine.json");
    await flows.openDiagram();
    expect(state).toMatchObject({ fileName: "mine.json", path: null, dirty: false, status: "Opened mine.json" });
    expect(state.document.pages[0].name).toBe("Picked");
  });
});
