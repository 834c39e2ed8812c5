// Commands, errors, events, assets and framework operations through the bridge.
const err = async (p) => { try { await p; return "<resolved>"; } catch (e) { return e; } };
if (!host) return "no bridge";

expect(location.protocol === "tqorvane:" && location.host === "localhost", "page URL " + location.href);
expect(window.__HOSTKIT__ === host, "the bridge is under both names");
expect(window.isSecureContext, "the private scheme is a secure context");

// Values.
const roots = await host.invoke("tq_apps_default_roots");
expect(Array.isArray(roots) && roots.length === 0, "roots " + JSON.stringify(roots));
const path = await host.invoke("app_data_file", { name: "scratch.bin" });
expect(typeof path === "string" && path.endsWith("/data/com.tqorvane.app/scratch.bin"), "data file " + path);
const written = await host.invoke("write_file_bytes", { path, contents: [0, 1, 254, 255] });
const bytes = await host.invoke("read_file_bytes", { path });
expect(JSON.stringify(bytes) === "[0,1,254,255]", "read " + JSON.stringify(bytes));
const st = await host.invoke("file_stat", { path });
expect(st && st.size === 4 && typeof st.mtime_ms === "number", "stat " + JSON.stringify(st));
expect(JSON.stringify(written) === JSON.stringify(st), "the write answers the status of the file written: " + JSON.stringify(written));
expect((await host.invoke("set_document_dirty", { dirty: false })) === null, "set_document_dirty answers null");
expect((await host.invoke("permit_exit", { unrelated: 1 })) === null, "permit_exit answers null");

// Bytes over the private scheme: raw both ways, with the same answers and errors.
const many = new Uint8Array(300000);
for (let i = 0; i < many.length; i++) many[i] = (i * 7) % 256;
const manyWritten = await host.invokeBinary("write_file_bytes", { path, contents: many });
expect(manyWritten && manyWritten.size === many.length, "binary write answers its status " + JSON.stringify(manyWritten));
const back = await host.invokeBinary("read_file_bytes", { path });
expect(back instanceof Uint8Array && back.length === many.length && back.every((b, i) => b === many[i]), "binary read");
const listed = await host.invoke("read_file_bytes", { path });
expect(Array.isArray(listed) && listed.length === many.length && listed[299999] === many[299999], "the byte list form still reads");
expect((await host.invokeBinary("read_file_if_exists", { path: path + ".none" })) === null, "a missing quiet read is null");
expect((await host.invokeBinary("file_stat", { path })).size === many.length, "other values come as JSON");
const b1 = await err(host.invokeBinary("read_file_bytes", { path: path + ".missing" }));
expect(typeof b1 === "string" && b1.startsWith("Could not read " + path + ".missing: "), "binary error " + b1);
const b2 = await err(host.invokeBinary("write_file_bytes", { path }));
expect(b2 === "invalid args `contents` for command `write_file_bytes`: command write_file_bytes missing required key contents", "b2 " + b2);
const b3 = await err(host.invokeBinary("no_such_command", { path }));
expect(b3 === "Command no_such_command not found", "b3 " + b3);
const b4 = await err(host.invokeBinary("read_file_bytes", { path: path + "\u0000.tqorvane" }));
expect(b4 === "Could not read " + path + "\u0000.tqorvane: the path holds a NUL character", "b4 " + JSON.stringify(b4));
// A file whose size reads 0, as those of /proc do, is read to its end both ways.
const procListed = await host.invoke("read_file_bytes", { path: "/proc/version" });
const procRaw = await host.invokeBinary("read_file_bytes", { path: "/proc/version" });
expect(procListed.length > 0 && procRaw.length === procListed.length && procRaw.every((b, i) => b === procListed[i]),
  `/proc/version read as ${procListed.length} listed and ${procRaw.length} raw bytes`);

// A large body goes ahead in parts that the call then names: in order they
// make the bytes, out of order or missing they are refused.
const partsPath = path + ".parts";
const post = (url, body) => fetch(url, { method: "POST", body }).then(async (r) => [r.status, await r.text()]);
const call = (m) => "/__hostkit__/invoke?" + encodeURIComponent(JSON.stringify(m));
expect((await post("/__hostkit__/part?upload=u&index=0", new Uint8Array([1, 2])))[0] === 200, "part 0");
expect((await post("/__hostkit__/part?upload=u&index=1", new Uint8Array([3])))[0] === 200, "part 1");
const u1 = await post(call({ cmd: "write_file_bytes", args: { path: partsPath }, body: "contents", upload: "u" }), new Uint8Array([4, 5]));
expect(u1[0] === 200 && JSON.parse(u1[1]).size === 5, "the call after its parts " + u1);
expect(JSON.stringify(await host.invoke("read_file_bytes", { path: partsPath })) === "[1,2,3,4,5]", "parts and the call's own bytes in order");
const u2 = await post("/__hostkit__/part?upload=v&index=1", new Uint8Array(4));
expect(u2[0] === 400 && u2[1] === "upload parts out of order", "a part out of order " + u2);
const u3 = await post(call({ cmd: "write_file_bytes", args: { path: partsPath }, body: "contents", upload: "u" }), new Uint8Array(1));
expect(u3[0] === 400 && u3[1] === "the parts sent ahead of this call are missing", "parts taken twice " + u3);
expect(JSON.stringify(await host.invoke("read_file_bytes", { path: partsPath })) === "[1,2,3,4,5]", "a refused call writes nothing");
const u4 = await post("/__hostkit__/part?index=0", new Uint8Array(1));
expect(u4[0] === 400 && u4[1] === "malformed upload part", "a part without its upload " + u4);

// Whatever the page sends, the answer is a value or a text and the process lives on.
const raw = (text) => window.webkit.messageHandlers.hostkit.postMessage(text).then((a) => JSON.parse(a));
const odd = [
  ["plugin:event|listen", 65, "invalid args `event` for command `plugin:event|listen`: command plugin:event|listen missing required key event"],
  ["plugin:event|unlisten", "text", "invalid args `event` for command `plugin:event|unlisten`: command plugin:event|unlisten missing required key event"],
  ["plugin:window|set_size", { width: 10, height: 10, type: 5 }, "invalid args `type` for command `plugin:window|set_size`: invalid type: integer `5`, expected a string"],
  ["plugin:dialog|open", 5, "invalid args `options` for command `plugin:dialog|open`: invalid type: integer `5`, expected a map"],
  ["plugin:dialog|open", { directory: "yes" }, 'invalid args `directory` for command `plugin:dialog|open`: invalid type: string "yes", expected a boolean'],
  ["plugin:dialog|save", { options: { filters: [{ name: 3, extensions: [] }] } }, "invalid args `filters[0].name` for command `plugin:dialog|save`: invalid type: integer `3`, expected a string"],
  ["plugin:opener|open_url", { url: "https://example.com/\nfile:///etc/passwd" }, "Not allowed to open url https://example.com/\nfile:///etc/passwd"],
  ["plugin:opener|open_url", { url: "https://example.com/ x" }, "Not allowed to open url https://example.com/ x"],
];
for (const [name, args, want] of odd) {
  const got = await err(host.invoke(name, args));
  expect(got === want, name + " " + JSON.stringify(args) + ": " + JSON.stringify(got));
}
const deep = '{"cmd":"plugin:event|emit","args":{"event":"x","payload":' + "[".repeat(200000) + "]".repeat(200000) + "}}";
const d1 = await raw(deep);
expect(d1.ok === false && d1.error === "the message is nested deeper than 128 levels", "deep " + JSON.stringify(d1).slice(0, 200));
const raw1 = await raw('{"cmd":"read_file_bytes","raw":5,"args":{"path":"/"}}');
expect(raw1.ok === false && raw1.error === "malformed bridge message", "raw 5 " + JSON.stringify(raw1));
const huge = '{"cmd":"no_such","args":{"a":[' + "1,".repeat(3000000) + '1]}}';
const started = performance.now();
const h1 = await raw(huge);
expect(h1.ok === false && h1.error === "Command no_such not found", "huge " + JSON.stringify(h1));
test.print("unknown name with 3,000,000 elements answered in " + Math.round(performance.now() - started) + " ms");
const lone = await host.invoke("file_stat", { path, ignored: "\ud800 alone" });
expect(lone && lone.size === many.length, "a lone surrogate in an ignored key " + JSON.stringify(lone));

// Errors arrive as plain texts.
const e1 = await err(host.invoke("read_file_bytes", {}));
expect(typeof e1 === "string", "errors are strings, got " + typeof e1);
expect(e1 === "invalid args `path` for command `read_file_bytes`: command read_file_bytes missing required key path", "e1 " + e1);
const e2 = await err(host.invoke("set_document_dirty", { dirty: "yes" }));
expect(e2 === 'invalid args `dirty` for command `set_document_dirty`: invalid type: string "yes", expected a boolean', "e2 " + e2);
const e3 = await err(host.invoke("write_file_bytes", { path, contents: [1, 256] }));
expect(e3 === "invalid args `contents` for command `write_file_bytes`: invalid value: integer `256`, expected u8", "e3 " + e3);
const e4 = await err(host.invoke("read_file_bytes", new Uint8Array([1, 2])));
expect(e4 === "invalid args `path` for command `read_file_bytes`: command read_file_bytes expected a value for key path but the IPC call used a bytes payload", "e4 " + e4);
for (const name of ["read_file", "File_stat", "file_stat "]) {
  const e = await err(host.invoke(name, { path: "/" }));
  expect(e === "Command " + name + " not found", "name " + JSON.stringify(name) + ": " + e);
}
const e5 = await err(host.invoke("read_file_bytes", { path: path + ".missing" }));
expect(typeof e5 === "string" && e5.startsWith("Could not read " + path + ".missing: "), "e5 " + e5);

// Events: delivered as { event, payload }, stopped by the release function.
const got = [];
const release = await host.listen("probe", (ev) => got.push(ev));
expect(typeof release === "function", "listen answers a release function");
await host.emit("probe", { n: 1 });
await test.sleep(150);
expect(got.length === 1 && got[0].event === "probe" && got[0].payload.n === 1, "event " + JSON.stringify(got));
release();
await host.emit("probe", { n: 2 });
await test.sleep(150);
expect(got.length === 1, "a released listener still hears events");

// Embedded assets with their types.
const page = await fetch("/index.html");
expect(page.status === 200 && page.headers.get("content-type").startsWith("text/html"), "index.html " + page.status);
const scriptSrc = document.querySelector("script[type=module]")?.getAttribute("src");
if (scriptSrc) {
  const js = await fetch(scriptSrc);
  expect(js.status === 200 && js.headers.get("content-type").startsWith("text/javascript"), "script type " + js.headers.get("content-type"));
}
expect((await fetch("/nothing-here.js")).status === 404, "a missing asset answers 404");
localStorage.setItem("probe", "1");
expect(localStorage.getItem("probe") === "1", "local storage works");

// Granted window operations.
const scale = await host.invoke("plugin:window|scale_factor");
expect(scale === 1, "scale " + scale);
const size = await host.invoke("plugin:window|inner_size");
expect(size.width === 1280 && size.height === 860, "initial size " + JSON.stringify(size));
await host.invoke("plugin:window|set_size", { width: 1000, height: 700 });
await test.sleep(400);
const size2 = await host.invoke("plugin:window|inner_size");
expect(size2.width === 1000 && size2.height === 700, "after set_size " + JSON.stringify(size2));
await host.invoke("plugin:window|set_size", { width: 500, height: 300 });
await test.sleep(400);
const size3 = await host.invoke("plugin:window|inner_size");
expect(size3.width === 900 && size3.height === 600, "the minimum size holds: " + JSON.stringify(size3));
await host.invoke("plugin:window|set_title", { value: "Probe title" });
expect((await host.invoke("plugin:window|title")) === "Probe title", "set_title");
const pos = await host.invoke("plugin:window|outer_position");
expect(typeof pos.x === "number" && typeof pos.y === "number", "outer_position " + JSON.stringify(pos));

// Refused operations.
const r1 = await err(host.invoke("plugin:window|close"));
expect(typeof r1 === "string" && r1.startsWith("plugin:window|close not allowed"), "close: " + r1);
const r2 = await err(host.invoke("plugin:opener|open_path", { path }));
expect(typeof r2 === "string" && r2.startsWith("plugin:opener|open_path not allowed"), "open_path: " + r2);
const r3 = await err(host.invoke("plugin:opener|open_url", { url: "file:///etc/passwd" }));
expect(r3 === "Not allowed to open url file:///etc/passwd", "file URL: " + r3);
const r4 = await err(host.invoke("plugin:window|set_fullscreen", { value: true }));
expect(typeof r4 === "string" && r4.startsWith("plugin:window|set_fullscreen not allowed"), "fullscreen: " + r4);
const r5 = await err(host.invoke("plugin:webview|clear_all_browsing_data"));
expect(typeof r5 === "string" && r5.includes("not allowed"), "clear data: " + r5);
const r6 = await err(host.invoke("plugin:nothing|at_all"));
expect(r6 === "Command plugin:nothing|at_all not found", "unknown operation: " + r6);
expect((await host.invoke("plugin:window|inner_size")).width === 900, "the window survived the refused close");

return verdict("\n");
