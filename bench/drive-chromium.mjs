// The editor benchmark's driver for the plain web page in headless Chromium
// (playwright-core and Debian's /usr/bin/chromium): each `openPage` is a fresh
// browser context on the built page (build/ui) served on loopback.
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { chromium } from "playwright-core";
import { startStaticServer } from "../tests/e2e/harness.mjs";
import { FRAME_PROBE_SCRIPT } from "./frame-probe.mjs";
import { descendants, largestPeak, treeMemory } from "./process-memory.mjs";

const KEYS = { "Control+a": "Control+a", "Control+g": "Control+g" };

/** Headless Chromium for the benchmarks, with its profile in `home` and nothing talking to the network. */
export function launchBenchChromium(home) {
  return chromium.launch({
    executablePath: process.env.TQ_CHROMIUM ?? "/usr/bin/chromium",
    headless: true,
    args: ["--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking", "--disable-component-update", "--disable-sync"],
    env: { ...process.env, HOME: home },
  });
}

export async function startChromium({ root, viewport }) {
  const server = await startStaticServer(join(root, "build/ui"));
  const home = mkdtempSync(join(tmpdir(), "tq-bench-"));
  const browser = await launchBenchChromium(home);

  async function openPage() {
    const context = await browser.newContext({ viewport });
    await context.addInitScript(() => window.localStorage.setItem("tqorvane.tips.seen", "1"));
    const page = await context.newPage();
    page.on("pageerror", (e) => console.error("page error:", e.message));
    await page.goto(server.url + "?tqtest=1");
    await page.waitForSelector(".orvane-canvas");
    await page.evaluate(FRAME_PROBE_SCRIPT);
    const cdp = await context.newCDPSession(page);
    return {
      eval: (fn, arg) => page.evaluate(fn, arg),
      async waitSample(k) {
        await page.waitForFunction((n) => window.__bench.samples.length > n && window.__bench.t0 === null, k, { timeout: 120000, polling: 5 });
      },
      move: (x, y) => page.mouse.move(x, y),
      down: () => page.mouse.down(),
      up: () => page.mouse.up(),
      key: (combo) => page.keyboard.press(KEYS[combo] ?? combo),
      /** One key typed: a letter, or a named key such as "Escape". */
      typeKey: (key) => page.keyboard.press(key),
      holdCtrl: (on) => (on ? page.keyboard.down("Control") : page.keyboard.up("Control")),
      async wheelAt(x, y, dx, dy) {
        await page.mouse.move(x, y);
        await page.mouse.wheel(dx, dy);
      },
      /** Opens the file through the page's picker; answers the time to the first frame showing `selector` (or the status line reading `status`). */
      async open(bytes, name, selector, status = null) {
        const [chooser] = await Promise.all([
          page.waitForEvent("filechooser"),
          page.getByRole("banner").getByRole("button", { name: "Open", exact: true }).click(),
        ]);
        await page.evaluate(([sel, st]) => window.__bench.watchLoad(sel, st), [selector, status]);
        await chooser.setFiles({ name, mimeType: "application/octet-stream", buffer: Buffer.from(bytes) });
        await page.waitForFunction(() => window.__bench.load.ms !== null, null, { timeout: 120000, polling: 20 });
        return page.evaluate(() => window.__bench.load.ms);
      },
      /** The longest time between two frames during the last open. */
      lastOpenFrameGap: () => page.evaluate(() => window.__bench.load.longestFrameGap),
      async memory() {
        await cdp.send("HeapProfiler.collectGarbage");
        const heap = (await cdp.send("Runtime.getHeapUsage")).usedSize;
        // Chromium is this process's only child while the target runs.
        const tree = treeMemory(descendants(process.pid));
        return { heap, tree };
      },
      /** The process that has taken the most memory at its peak (the page's, in practice), and that peak. */
      peak: () => largestPeak(descendants(process.pid)),
      close: () => context.close(),
    };
  }

  return {
    name: "headless Chromium",
    openPage,
    async stop() {
      await browser.close();
      await server.close();
      rmSync(home, { recursive: true, force: true });
    },
  };
}
