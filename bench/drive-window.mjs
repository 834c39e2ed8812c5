// The editor benchmark's driver for the real application window: the built
// application (WebKitGTK) on its own Xvfb screen and D-Bus session, started and
// driven by WebKitWebDriver with the shell's `--automation` switch. Pointer
// moves and keys go through W3C WebDriver actions; wheel events go through real
// X input (xdotool), because WebKit's WebDriver drops the modifier of a wheel
// action and Ctrl+wheel is the editor's zoom. Each `openPage` is a fresh
// application process with a fresh HOME and XDG folders; a file is opened
// through the shell's open-file request, the path a file given to the
// application takes.
import { execFileSync, spawn } from "node:child_process";
import { createInterface } from "node:readline";
import { mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { createServer } from "node:net";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { FRAME_PROBE_SCRIPT } from "./frame-probe.mjs";
import { descendants, largestPeak, treeMemory } from "./process-memory.mjs";

const CTRL = "\uE009";
/** WebDriver's code points of the named keys the benchmarks type. */
const NAMED_KEYS = { Escape: "\uE00C" };
const sleep = (ms) => new Promise((ok) => setTimeout(ok, ms));

function freePort() {
  return new Promise((ok, fail) => {
    const s = createServer();
    s.once("error", fail);
    s.listen(0, "127.0.0.1", () => {
      const { port } = s.address();
      s.close(() => ok(port));
    });
  });
}

/** Starts a program and answers the first line it writes on the given stream. */
function startWithLine(cmd, args, stdio, fd) {
  const child = spawn(cmd, args, { stdio });
  return new Promise((ok, fail) => {
    let text = "";
    child.once("error", fail);
    child.once("exit", (code) => fail(new Error(`${cmd} ended (${code}) before it was ready`)));
    child.stdio[fd].on("data", (d) => {
      text += d;
      const nl = text.indexOf("\n");
      if (nl >= 0) ok({ child, line: text.slice(0, nl).trim() });
    });
  });
}

/**
 * Watches what the X server repaints on the screen (bench/x-damage.c, built
 * into `dir`); answers a function that gives the rectangles repainted since it
 * was last called, or none when the helper cannot be built.
 */
async function watchDamage(root, dir, env) {
  const bin = join(dir, "x-damage");
  try {
    execFileSync("cc", ["-O2", "-o", bin, join(root, "bench/x-damage.c"), "-lX11", "-lXdamage"], { stdio: "ignore" });
  } catch {
    return null;
  }
  const child = spawn(bin, [], { env, stdio: ["pipe", "pipe", "ignore"] });
  const lines = createInterface({ input: child.stdout });
  let rects = [];
  let waiting = [];
  let ready;
  const started = new Promise((ok) => (ready = ok));
  lines.on("line", (line) => {
    if (line === "ready") ready();
    else if (line === "mark") waiting.shift()?.();
    else rects.push(line.split(" ").map(Number));
  });
  await started;
  const take = async () => {
    const done = new Promise((ok) => waiting.push(ok));
    child.stdin.write("mark\n");
    await done;
    const out = rects;
    rects = [];
    return out;
  };
  take.stop = () => stop(child);
  return take;
}

function stop(child) {
  if (child && child.exitCode === null && child.signalCode === null) child.kill("SIGTERM");
}

/**
 * Starts the screen and the bus; answers the target. `compositing` forces
 * WebKit's accelerated compositing on, which the shell leaves off when the
 * machine has no GPU render node.
 */
export async function startWindow({ root, viewport, compositing = false, damage = false }) {
  const app = process.env.TQ_APP ?? join(root, "build/native/src/TQ-Orvane");
  const xvfb = await startWithLine("Xvfb", ["-displayfd", "3", "-screen", "0", "1920x1200x24", "-nolisten", "tcp"], ["ignore", "ignore", "ignore", "pipe"], 3);
  const display = `:${xvfb.line}`;
  const bus = await startWithLine("dbus-daemon", ["--session", "--nofork", "--print-address=1"], ["ignore", "pipe", "ignore"], 1);
  const baseEnv = { ...process.env, DISPLAY: display, DBUS_SESSION_BUS_ADDRESS: bus.line, NO_AT_BRIDGE: "1", GTK_A11Y: "none" };
  delete baseEnv.TQ_TEST_SCRIPT;
  if (compositing) baseEnv.WEBKIT_FORCE_COMPOSITING_MODE = "1";
  const xdotool = (...args) => execFileSync("xdotool", args.map(String), { env: baseEnv });
  const helperDir = mkdtempSync(join(tmpdir(), "tq-bench-damage-"));
  const damageSince = damage ? await watchDamage(root, helperDir, baseEnv) : null;

  async function openPage() {
    const tmp = mkdtempSync(join(tmpdir(), "tq-bench-window-"));
    const home = join(tmp, "home");
    const runtime = join(tmp, "run");
    mkdirSync(home);
    mkdirSync(runtime, { mode: 0o700 });
    const env = {
      ...baseEnv,
      HOME: home,
      XDG_DATA_HOME: join(home, "data"),
      XDG_CACHE_HOME: join(home, "cache"),
      XDG_CONFIG_HOME: join(home, "config"),
      XDG_RUNTIME_DIR: runtime,
    };
    const port = await freePort();
    const driver = spawn("WebKitWebDriver", [`--port=${port}`, "--host=127.0.0.1"], { env, stdio: "ignore" });
    const wd = async (method, path, body) => {
      const r = await fetch(`http://127.0.0.1:${port}${path}`, {
        method,
        headers: { "Content-Type": "application/json" },
        body: body === undefined ? undefined : JSON.stringify(body),
      });
      const json = await r.json();
      if (!r.ok) throw new Error(`WebDriver ${method} ${path}: ${JSON.stringify(json.value)}`);
      return json.value;
    };
    for (let i = 0; ; i++) {
      try {
        await wd("GET", "/status");
        break;
      } catch (e) {
        if (i > 100) throw e;
        await sleep(100);
      }
    }
    const caps = { capabilities: { alwaysMatch: { "webkitgtk:browserOptions": { binary: app, args: ["--automation"] } } } };
    const session = (await wd("POST", "/session", caps)).sessionId;
    const s = (path) => `/session/${session}${path}`;
    const run = (script, args = []) => wd("POST", s("/execute/sync"), { script, args });
    const runAsync = (script, args = []) => wd("POST", s("/execute/async"), { script, args });
    await wd("POST", s("/timeouts"), { script: 300000, pageLoad: 120000 });
    await wd("POST", s("/window/rect"), { x: 0, y: 0, width: viewport.width, height: viewport.height });
    // The editor's test hook comes with the query "tqtest"; the first-run tips stay closed.
    const url = await wd("GET", s("/url"));
    await run(`localStorage.setItem("tqorvane.tips.seen", "1");`);
    await wd("POST", s("/url"), { url: url.replace(/[?#].*$/, "") + "?tqtest=1" });
    for (let i = 0; !(await run(`return !!(window.__tqTest && document.querySelector(".orvane-canvas"));`)); i++) {
      if (i > 200) throw new Error("the editor did not start in the window");
      await sleep(50);
    }
    await run(FRAME_PROBE_SCRIPT);

    const pointer = (actions) => wd("POST", s("/actions"), { actions: [{ type: "pointer", id: "mouse", parameters: { pointerType: "mouse" }, actions }] });
    let screenOffset = null;
    let xPointer = null;
    // Where the viewport's corner lies on the X screen: a real pointer move, seen by the page.
    async function calibrate() {
      await run(`window.__benchSeen = null; window.addEventListener("pointermove", (e) => (window.__benchSeen = [e.clientX, e.clientY]), { capture: true, once: true });`);
      xdotool("mousemove", 700, 500);
      xdotool("mousemove", 701, 501);
      for (let i = 0; i < 200; i++) {
        const seen = await run(`return window.__benchSeen;`);
        if (seen) return { x: 701 - seen[0], y: 501 - seen[1] };
        await sleep(10);
      }
      throw new Error("real X pointer moves do not reach the page");
    }

    return {
      eval: (fn, arg) => run(`return (${fn.toString()})(arguments[0]);`, [arg ?? null]),
      async waitSample(k) {
        const ok = await runAsync(
          `const k = arguments[0], done = arguments[arguments.length - 1], b = window.__bench, t = performance.now();
           (function wait() {
             if (b.samples.length > k && b.t0 === null) done(true);
             else if (performance.now() - t > 120000) done(false);
             else setTimeout(wait, 2);
           })();`,
          [k],
        );
        if (!ok) throw new Error("no frame sample within two minutes");
      },
      move: (x, y) => pointer([{ type: "pointerMove", duration: 0, origin: "viewport", x: Math.round(x), y: Math.round(y) }]),
      down: () => pointer([{ type: "pointerDown", button: 0 }]),
      up: () => pointer([{ type: "pointerUp", button: 0 }]),
      async key(combo) {
        const [mod, k] = combo.split("+");
        if (mod !== "Control") throw new Error(`unknown key ${combo}`);
        await wd("POST", s("/actions"), {
          actions: [{ type: "key", id: "keys", actions: [{ type: "keyDown", value: CTRL }, { type: "keyDown", value: k }, { type: "keyUp", value: k }, { type: "keyUp", value: CTRL }] }],
        });
      },
      /** One key typed: a letter, or a named key such as "Escape". */
      async typeKey(key) {
        const value = NAMED_KEYS[key] ?? key;
        await wd("POST", s("/actions"), { actions: [{ type: "key", id: "keys", actions: [{ type: "keyDown", value }, { type: "keyUp", value }] }] });
      },
      async holdCtrl(on) {
        xdotool(on ? "keydown" : "keyup", "ctrl");
      },
      async wheelAt(x, y, dx, dy) {
        screenOffset ??= await calibrate();
        const sx = Math.round(x + screenOffset.x);
        const sy = Math.round(y + screenOffset.y);
        if (!xPointer || xPointer.x !== sx || xPointer.y !== sy) {
          xdotool("mousemove", sx, sy);
          xPointer = { x: sx, y: sy };
        }
        const button = dy < 0 ? 4 : dy > 0 ? 5 : dx < 0 ? 6 : 7;
        xdotool("click", button);
      },
      /** Opens the file as one handed to the application; answers the time to the first frame showing `selector` (or the status line reading `status`). */
      async open(bytes, name, selector, status = null) {
        const path = join(tmp, name);
        writeFileSync(path, bytes);
        await run(`window.__bench.watchLoad(arguments[0], arguments[2]); window.__TQ_HOST__.emit("app-open-path", [arguments[1]]);`, [selector, path, status]);
        for (;;) {
          const ms = await run(`return window.__bench.load.ms;`);
          if (ms !== null) return ms;
          await sleep(20);
        }
      },
      /** The longest time between two frames during the last open. */
      lastOpenFrameGap: () => run(`return window.__bench.load.longestFrameGap;`),
      /** Whether the web process composites: its compositor thread exists only then. */
      compositing() {
        return descendants(driver.pid).some((pid) => {
          try {
            return readdirSync(`/proc/${pid}/task`).some((t) => readFileSync(`/proc/${pid}/task/${t}/comm`, "utf8").includes("Compositor"));
          } catch {
            return false;
          }
        });
      },
      async memory() {
        // The application, its web process and its network process: everything the driver started.
        return { heap: null, tree: treeMemory(descendants(driver.pid)) };
      },
      /** The process that has taken the most memory at its peak (the page's, in practice), and that peak. */
      peak: () => largestPeak(descendants(driver.pid)),
      async close() {
        await wd("DELETE", s("")).catch(() => {});
        stop(driver);
        await sleep(200);
        rmSync(tmp, { recursive: true, force: true });
      },
    };
  }

  return {
    name: compositing ? "real window (WebKitGTK), compositing forced on" : "real window (WebKitGTK)",
    openPage,
    /** The screen rectangles repainted since the last call (x, y, w, h each), or none when not watched. */
    damageSince,
    async stop() {
      damageSince?.stop();
      rmSync(helperDir, { recursive: true, force: true });
      stop(bus.child);
      stop(xvfb.child);
    },
  };
}
