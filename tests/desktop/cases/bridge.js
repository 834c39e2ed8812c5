// Commands, errors, events, assets and framework operations through the bridge.
const fails = [];
const check = (cond, what) => { if (!cond) fails.push(what); };
const err = async (p) => { try { await p; return "<resolved>"; } catch (e) { return e; } };
const host = window.__TQ_HOST__;
if (!host) return "no bridge";

check(location.protocol === "tqorvane:" && location.host === "localhost", "page URL " + location.href);
check(window.__HOSTKIT__ === host, "the bridge is under both names");
check(window.isSecureContext, "the private scheme is a secure context");

// Values.
const roots = await host.invoke("tq_apps_default_roots");
check(Array.isArray(roots) && roots.length === 0, "roots " + JSON.stringify(roots));
const path = await host.invoke("app_data_file", { name: "scratch.bin" });
check(typeof path === "string" && path.endsWith("/data/com.tqorvane.app/scratch.bin"), "data file " + path);
check((await host.invoke("write_file_bytes", { path, contents: [0, 1, 254, 255] })) === null, "write answers null");
const bytes = await host.invoke("read_file_bytes", { path });
check(JSON.stringify(bytes) === "[0,1,254,255]", "read " + JSON.stringify(bytes));
const st = await host.invoke("file_stat", { path });
check(st && st.size === 4 && typeof st.mtime_ms === "number", "stat " + JSON.stringify(st));
check((await host.invoke("set_document_dirty", { dirty: false })) === null, "set_document_dirty answers null");
check((await host.invoke("permit_exit", { unrelated: 1 })) === null, "permit_exit answers null");

// Errors arrive as plain texts.
const e1 = await err(host.invoke("read_file_bytes", {}));
check(typeof e1 === "string", "errors are strings, got " + typeof e1);
check(e1 === "invalid args `path` for command `read_file_bytes`: command read_file_bytes missing required key path", "e1 " + e1);
const e2 = await err(host.invoke("set_document_dirty", { dirty: "yes" }));
check(e2 === 'invalid args `dirty` for command `set_document_dirty`: invalid type: string "yes", expected a boolean', "e2 " + e2);
const e3 = await err(host.invoke("write_file_bytes", { path, contents: [1, 256] }));
check(e3 === "invalid args `contents` for command `write_file_bytes`: invalid value: integer `256`, expected u8", "e3 " + e3);
const e4 = await err(host.invoke("read_file_bytes", new Uint8Array([1, 2])));
check(e4 === "invalid args `path` for command `read_file_bytes`: command read_file_bytes expected a value for key path but the IPC call used a bytes payload", "e4 " + e4);
for (const name of ["read_file", "File_stat", "file_stat "]) {
  const e = await err(host.invoke(name, { path: "/" }));
  check(e === "Command " + name + " not found", "name " + JSON.stringify(name) + ": " + e);
}
const e5 = await err(host.invoke("read_file_bytes", { path: path + ".missing" }));
check(typeof e5 === "string" && e5.startsWith("Could not read " + path + ".missing: "), "e5 " + e5);

// Events: delivered as { event, payload }, stopped by the release function.
const got = [];
const release = await host.listen("probe", (ev) => got.push(ev));
check(typeof release === "function", "listen answers a release function");
await host.emit("probe", { n: 1 });
await test.sleep(150);
check(got.length === 1 && got[0].event === "probe" && got[0].payload.n === 1, "event " + JSON.stringify(got));
release();
await host.emit("probe", { n: 2 });
await test.sleep(150);
check(got.length === 1, "a released listener still hears events");

// Embedded assets with their types.
const page = await fetch("/index.html");
check(page.status === 200 && page.headers.get("content-type").startsWith("text/html"), "index.html " + page.status);
const scriptSrc = document.querySelector("script[type=module]")?.getAttribute("src");
if (scriptSrc) {
  const js = await fetch(scriptSrc);
  check(js.status === 200 && js.headers.get("content-type").startsWith("text/javascript"), "script type " + js.headers.get("content-type"));
}
check((await fetch("/nothing-here.js")).status === 404, "a missing asset answers 404");
localStorage.setItem("probe", "1");
check(localStorage.getItem("probe") === "1", "local storage works");

// Granted window operations.
const scale = await host.invoke("plugin:window|scale_factor");
check(scale === 1, "scale " + scale);
const size = await host.invoke("plugin:window|inner_size");
check(size.width === 1280 && size.height === 860, "initial size " + JSON.stringify(size));
await host.invoke("plugin:window|set_size", { width: 1000, height: 700 });
await test.sleep(400);
const size2 = await host.invoke("plugin:window|inner_size");
check(size2.width === 1000 && size2.height === 700, "after set_size " + JSON.stringify(size2));
await host.invoke("plugin:window|set_size", { width: 500, height: 300 });
await test.sleep(400);
const size3 = await host.invoke("plugin:window|inner_size");
check(size3.width === 900 && size3.height === 600, "the minimum size holds: " + JSON.stringify(size3));
await host.invoke("plugin:window|set_title", { value: "Probe title" });
check((await host.invoke("plugin:window|title")) === "Probe title", "set_title");
const pos = await host.invoke("plugin:window|outer_position");
check(typeof pos.x === "number" && typeof pos.y === "number", "outer_position " + JSON.stringify(pos));

// Refused operations.
const r1 = await err(host.invoke("plugin:window|close"));
check(typeof r1 === "string" && r1.startsWith("plugin:window|close not allowed"), "close: " + r1);
const r2 = await err(host.invoke("plugin:opener|open_path", { path }));
check(typeof r2 === "string" && r2.startsWith("plugin:opener|open_path not allowed"), "open_path: " + r2);
const r3 = await err(host.invoke("plugin:opener|open_url", { url: "file:///etc/passwd" }));
check(r3 === "Not allowed to open url file:///etc/passwd", "file URL: " + r3);
const r4 = await err(host.invoke("plugin:window|set_fullscreen", { value: true }));
check(typeof r4 === "string" && r4.startsWith("plugin:window|set_fullscreen not allowed"), "fullscreen: " + r4);
const r5 = await err(host.invoke("plugin:webview|clear_all_browsing_data"));
check(typeof r5 === "string" && r5.includes("not allowed"), "clear data: " + r5);
const r6 = await err(host.invoke("plugin:nothing|at_all"));
check(r6 === "Command plugin:nothing|at_all not found", "unknown operation: " + r6);
check((await host.invoke("plugin:window|inner_size")).width === 900, "the window survived the refused close");

return fails.length ? fails.join("\n") : "ok";
