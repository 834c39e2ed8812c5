// A tiny page that shows one dialog or popup at a time, for the dialog tests.
// It is built here, from the real components, into a temporary folder under
// build/ and served on a loopback port; the product's own page is untouched.
// The page is chosen by the query parameter "show"; every callback the
// components make is appended to window.__log.
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { dirname, join, relative, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";
import { freshPage, startStaticServer } from "./harness.mjs";

const here = dirname(fileURLToPath(import.meta.url));
const repo = resolve(here, "../..");

const FIXTURE_MAIN = (ui) => `
import { useRef, useState } from "react";
import { createRoot } from "react-dom/client";
import { AboutDialog, PromptDialog, RecentFilesDialog, TipsDialog } from "${ui}/frame/dialogs";
import { Popover } from "${ui}/frame/popover";
import { ContextMenu } from "${ui}/frame/contextMenu";

const log = [];
window.__log = log;
window.open = (...args) => { log.push(["window.open", ...args]); return null; };
const q = new URLSearchParams(location.search);
const show = q.get("show");
const num = (k, d) => (q.has(k) ? Number(q.get(k)) : d);

const RECENT = [
  { path: "/home/ann/Plans/roadmap.tqorvane", name: "roadmap.tqorvane" },
  { path: "/home/ann/org.tqorvane", name: "org.tqorvane" },
];

function PopoverFixture() {
  const anchor = useRef(null);
  const [open, setOpen] = useState(false);
  return (
    <>
      <button
        id="anchor"
        ref={anchor}
        style={{ position: "fixed", left: num("ax", 100), top: num("ay", 100), width: 120, height: 28 }}
        onClick={() => { log.push(["anchor-click"]); setOpen((o) => !o); }}
      >
        Palette
      </button>
      <div id="outside" style={{ position: "fixed", left: 600, top: 20, width: 40, height: 40 }} />
      <Popover
        open={open}
        anchor={anchor.current}
        onClose={() => { log.push(["close"]); setOpen(false); }}
        className="palette-menu"
        align={q.get("align") === "end" ? "end" : "start"}
        role="listbox"
        ariaLabel="Color palette"
      >
        {Array.from({ length: num("rows", 5) }, (_, i) => (
          <div key={i} style={{ height: 40, width: num("w", 180) }}>Option {i + 1}</div>
        ))}
      </Popover>
    </>
  );
}

const MENU = [
  { kind: "item", id: "one", label: "First", shortcut: "\\u2318F", onSelect: () => log.push(["select", "one"]) },
  { kind: "item", id: "off", label: "Disabled", disabled: true, onSelect: () => log.push(["select", "off"]) },
  { kind: "item", id: "noop", label: "No action" },
  { kind: "sep", id: "s1" },
  {
    kind: "sub",
    id: "more",
    label: "More",
    children: [
      { kind: "item", id: "deep", label: "Deep item", onSelect: () => log.push(["select", "deep"]) },
      { kind: "sub", id: "deeper", label: "Deeper", children: [{ kind: "item", id: "x", label: "Never shown" }] },
    ],
  },
  { kind: "sub", id: "closed", label: "Closed sub", disabled: true, children: [{ kind: "item", id: "y", label: "Hidden" }] },
];

function App() {
  const [open, setOpen] = useState(true);
  const close = (what) => (...args) => { log.push([what, ...args]); setOpen(false); };
  return (
    <>
      <button id="reopen" style={{ position: "fixed", left: 0, bottom: 0 }} onClick={() => setOpen(true)}>reopen</button>
      {show === "popover" && <PopoverFixture />}
      {open && show === "about" && <AboutDialog onClose={close("close")} />}
      {open && show === "prompt" && (
        <PromptDialog
          title="Rename page"
          label="Page name"
          initialValue="Page 1"
          confirmLabel={q.get("confirm") ?? undefined}
          onConfirm={(v) => log.push(["confirm", v])}
          onCancel={close("cancel")}
        />
      )}
      {open && show === "recent" && (
        <RecentFilesDialog files={q.has("empty") ? [] : RECENT} onOpen={close("open")} onDismiss={close("dismiss")} />
      )}
      {open && show === "tips" && <TipsDialog onClose={close("close")} />}
      {open && show === "menu" && <ContextMenu x={num("x", 20)} y={num("y", 20)} items={MENU} onClose={close("close")} />}
    </>
  );
}

createRoot(document.getElementById("root")).render(<App />);
`;

const FIXTURE_HTML = `<!doctype html>
<html lang="en">
  <head><meta charset="utf-8" /><title>dialogs</title>
  <style>html,body{margin:0;height:100%;font-family:sans-serif}</style></head>
  <body><div id="root"></div><script type="module" src="./main.jsx"></script></body>
</html>
`;

/** Builds and serves the fixture page; returns { url, open(query), close }. */
export async function startDialogFixture() {
  const ws = process.env.TQ_E2E_WS_ENDPOINT;
  if (!ws) throw new Error("Run the end-to-end tests through tests/e2e/run.mjs (npm run test:e2e).");
  const { build } = await import("vite");
  const { default: react } = await import("@vitejs/plugin-react");

  mkdirSync(join(repo, "build"), { recursive: true });
  const dir = mkdtempSync(join(repo, "build", "e2e-dialogs-"));
  const ui = relative(dir, join(repo, "ui")).split("\\").join("/");
  writeFileSync(join(dir, "index.html"), FIXTURE_HTML);
  writeFileSync(join(dir, "main.jsx"), FIXTURE_MAIN(ui));
  await build({
    configFile: false,
    root: dir,
    base: "./",
    logLevel: "error",
    plugins: [react()],
    build: { outDir: join(dir, "out"), emptyOutDir: true },
  });

  const server = await startStaticServer(join(dir, "out"));
  const browser = await chromium.connect(ws);

  return {
    url: server.url,
    /** A fresh context (empty storage) showing the fixture with the query. */
    async open(query, { viewport = { width: 1000, height: 700 }, storage } = {}) {
      const { page, context, errors } = await freshPage(browser, { viewport, storage });
      await page.goto(`${server.url}?${query}`);
      await page.waitForSelector("#reopen");
      return { page, context, errors, log: () => page.evaluate(() => window.__log) };
    },
    async close() {
      await browser.close().catch(() => {});
      await server.close();
      rmSync(dir, { recursive: true, force: true });
    },
  };
}
