// Multi-MiB files through the bridge's binary calls, checked by their hashes,
// also while a save replaces the file or the file is removed during the read.
// Constants from drive.py: BIG (a file of random bytes), BIG_SHA256, DIR.
const host = window.__TQ_HOST__;
const fails = [];
const check = (cond, what) => { if (!cond) fails.push(what); };
const hex = async (bytes) =>
  Array.from(new Uint8Array(await crypto.subtle.digest("SHA-256", bytes)), (b) => b.toString(16).padStart(2, "0")).join("");
const outcome = (p) => p.then(async (bytes) => ({ hash: await hex(bytes), length: bytes.length }), (e) => ({ error: e }));

// Whole reads and writes.
const read = await host.invokeBinary("read_file_bytes", { path: BIG });
check(read instanceof Uint8Array, "a read answers a Uint8Array");
check((await hex(read)) === BIG_SHA256, "the read's bytes differ from the file's");
check((await host.invokeBinary("write_file_bytes", { path: DIR + "/copy.bin", contents: read })) === null, "the write answers null");
const copy = await host.invokeBinary("read_file_bytes", { path: DIR + "/copy.bin" });
check((await hex(copy)) === BIG_SHA256, "the copy read back differs");
// A view into a larger buffer sends only its own bytes.
const window1 = new Uint8Array(read.buffer, 1000, 3 << 20);
await host.invokeBinary("write_file_bytes", { path: DIR + "/slice.bin", contents: window1 });
check((await hex(await host.invokeBinary("read_file_bytes", { path: DIR + "/slice.bin" }))) === (await hex(window1)), "a view's bytes");

// A save that replaces the file while it is read: the read answers one whole
// version, never a mix.
const other = read.slice(0, read.length - 12345).reverse();
const otherHash = await hex(other);
const during = outcome(host.invokeBinary("read_file_bytes", { path: DIR + "/copy.bin" }));
await host.invokeBinary("write_file_bytes", { path: DIR + "/copy.bin", contents: other });
const seen = await during;
check(seen.hash === BIG_SHA256 || seen.hash === otherHash, "a read during a save answered " + JSON.stringify(seen));
test.print("read during a save answered the " + (seen.hash === BIG_SHA256 ? "old" : "new") + " version");
check((await hex(await host.invokeBinary("read_file_bytes", { path: DIR + "/copy.bin" }))) === otherHash, "the save's bytes");

// The file removed while it is read: the bytes as opened, or its absence.
await host.invokeBinary("write_file_bytes", { path: DIR + "/gone.bin", contents: read });
const removed = outcome(host.invokeBinary("read_file_bytes", { path: DIR + "/gone.bin" }));
await host.invoke("remove_file_quiet", { path: DIR + "/gone.bin" });
const gone = await removed;
check(gone.hash === BIG_SHA256 || (typeof gone.error === "string" && gone.error.startsWith("Could not read " + DIR + "/gone.bin: ")),
  "a read during a removal answered " + JSON.stringify(gone));

// The window kept drawing while a large file went each way.
let frames = 0, running = true;
const tick = () => { if (running) { frames++; requestAnimationFrame(tick); } };
requestAnimationFrame(tick);
await host.invokeBinary("write_file_bytes", { path: DIR + "/frames.bin", contents: read });
await host.invokeBinary("read_file_bytes", { path: DIR + "/frames.bin" });
running = false;
check(frames > 1, "frames drawn during a large read and write: " + frames);

if (fails.length) return fails.join("\n");
return "ok";
