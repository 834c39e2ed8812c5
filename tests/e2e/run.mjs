// End-to-end test runner: serves the built page (build/ui) on a loopback port,
// starts one headless Chromium, and runs every tests/e2e/*.e2e.mjs file with
// node's test runner against them. It builds nothing; run `npx vite build` first.
// Exits with the test runner's status.
import { spawn } from "node:child_process";
import { existsSync, mkdtempSync, readdirSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";
import { startStaticServer } from "./harness.mjs";

const here = dirname(fileURLToPath(import.meta.url));
const root = resolve(here, "../..");
const buildDir = join(root, "build/ui");

if (!existsSync(join(buildDir, "index.html"))) {
  console.error("build/ui/index.html is missing: run `npx vite build` first.");
  process.exit(2);
}

const only = process.argv.slice(2);
const files = readdirSync(here)
  .filter((f) => f.endsWith(".e2e.mjs"))
  .filter((f) => only.length === 0 || only.some((o) => f.includes(o)))
  .sort()
  .map((f) => join(here, f));
if (files.length === 0) {
  console.error("No end-to-end test files found.");
  process.exit(2);
}

const server = await startStaticServer(buildDir);
const profile = mkdtempSync(join(tmpdir(), "tq-e2e-profile-"));
const browserServer = await chromium.launchServer({
  executablePath: process.env.TQ_CHROMIUM ?? "/usr/bin/chromium",
  headless: true,
  args: [
    "--headless",
    "--no-sandbox",
    "--disable-gpu",
    "--disable-quic",
    "--no-first-run",
    "--disable-background-networking",
    "--disable-component-update",
    "--disable-sync",
  ],
  env: { ...process.env, HOME: profile },
});

let status = 1;
try {
  status = await new Promise((done) => {
    const child = spawn(process.execPath, ["--test", "--test-concurrency=1", ...files], {
      stdio: "inherit",
      env: { ...process.env, TQ_E2E_BASE_URL: server.url, TQ_E2E_WS_ENDPOINT: browserServer.wsEndpoint() },
    });
    child.on("exit", (code, signal) => done(code ?? (signal ? 1 : 0)));
  });
} finally {
  await browserServer.close().catch(() => {});
  await server.close();
  rmSync(profile, { recursive: true, force: true });
}
process.exit(status);
