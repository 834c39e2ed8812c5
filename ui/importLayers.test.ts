// The page's folders form layers: `host` (what the page asks of its host, and
// small DOM helpers) at the bottom, the pure `model` beside it, the `editor`
// on the model, the features `files`, `export` and `account` on those, and the
// `frame` composing everything. This reads every import of the page's sources,
// static, dynamic and type-only alike, and fails when one points the wrong way
// or closes a circle.
import { readdirSync, readFileSync } from "node:fs";
import { dirname, join, relative, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import ts from "typescript";
import { describe, expect, it } from "vitest";

const uiRoot = dirname(fileURLToPath(import.meta.url));

/** The folders each folder may import from, besides itself. */
const allowed: Record<string, readonly string[]> = {
  host: [],
  model: [],
  assets: [],
  editor: ["host", "model", "assets"],
  files: ["host", "model", "editor", "assets"],
  export: ["host", "model", "editor", "assets"],
  account: ["host", "model", "assets"],
  frame: ["host", "model", "editor", "files", "export", "account", "assets"],
};

function sourceFiles(dir: string): string[] {
  return readdirSync(dir, { withFileTypes: true }).flatMap((entry) => {
    const path = join(dir, entry.name);
    if (entry.isDirectory()) return entry.name === "node_modules" ? [] : sourceFiles(path);
    return /\.tsx?$/.test(entry.name) ? [path] : [];
  });
}

const extensions = ["", ".ts", ".tsx", "/index.ts", "/index.tsx"];

/** Each source file (relative to ui/) with the page's files it imports. */
function importGraph(files: readonly string[]): Map<string, string[]> {
  const known = new Set(files);
  const graph = new Map<string, string[]>();
  for (const file of files) {
    const { importedFiles } = ts.preProcessFile(readFileSync(file, "utf8"), true, true);
    const targets: string[] = [];
    for (const { fileName } of importedFiles) {
      if (!fileName.startsWith(".")) continue;
      const base = resolve(dirname(file), fileName);
      const target = extensions.map((ext) => base + ext).find((candidate) => known.has(candidate));
      if (target) targets.push(relative(uiRoot, target));
    }
    graph.set(relative(uiRoot, file), targets);
  }
  return graph;
}

const folderOf = (file: string) => (file.includes("/") ? file.slice(0, file.indexOf("/")) : "");

/** The import circles of the graph, each as the files around it. */
function circles(graph: Map<string, string[]>): string[][] {
  const found: string[][] = [];
  const state = new Map<string, "open" | "done">();
  const stack: string[] = [];
  const visit = (file: string) => {
    state.set(file, "open");
    stack.push(file);
    for (const next of graph.get(file) ?? []) {
      if (state.get(next) === "open") found.push([...stack.slice(stack.indexOf(next)), next]);
      else if (!state.has(next)) visit(next);
    }
    stack.pop();
    state.set(file, "done");
  };
  for (const file of graph.keys()) if (!state.has(file)) visit(file);
  return found;
}

describe("the page's import layers", () => {
  const graph = importGraph(sourceFiles(uiRoot));

  it("imports only from the folders beneath each folder", () => {
    const wrong: string[] = [];
    for (const [file, targets] of graph) {
      const from = folderOf(file);
      if (!(from in allowed)) continue;
      for (const target of targets) {
        const to = folderOf(target);
        if (to !== from && !allowed[from].includes(to)) wrong.push(`${file} -> ${target}`);
      }
    }
    expect(wrong).toEqual([]);
  });

  it("knows every folder of the page", () => {
    const folders = new Set([...graph.keys()].map(folderOf).filter((folder) => folder !== ""));
    expect([...folders].filter((folder) => !(folder in allowed))).toEqual([]);
  });

  it("has no import circle", () => {
    expect(circles(graph).map((circle) => circle.join(" -> "))).toEqual([]);
  });
});
