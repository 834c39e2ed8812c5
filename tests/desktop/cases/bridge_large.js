// Multi-MiB files through the bridge's binary calls, checked by their hashes,
// also while a save replaces the file or the file is removed during the read;
// sizes around the slices that answered bytes are handed over in; several
// reads at once; and the slices asked one by one while the file changes.
// Constants from drive.py: BIG (32 MiB of random bytes), BIG_SHA256, LINKED
// (8 MiB, with a second name, so that a save writes it in place), DIR.
const hex = async (bytes) =>
  Array.from(new Uint8Array(await crypto.subtle.digest("SHA-256", bytes)), (b) => b.toString(16).padStart(2, "0")).join("");
const outcome = (p) => p.then(async (bytes) => ({ hash: await hex(bytes), length: bytes.length }), (e) => ({ error: e }));

// Whole reads and writes.
const read = await host.invokeBinary("read_file_bytes", { path: BIG });
expect(read instanceof Uint8Array, "a read answers a Uint8Array");
expect((await hex(read)) === BIG_SHA256, "the read's bytes differ from the file's");
const copied = await host.invokeBinary("write_file_bytes", { path: DIR + "/copy.bin", contents: read });
expect(copied && copied.size === read.length, "the write answers the status of the file written " + JSON.stringify(copied));
const copy = await host.invokeBinary("read_file_bytes", { path: DIR + "/copy.bin" });
expect((await hex(copy)) === BIG_SHA256, "the copy read back differs");
// A view into a larger buffer sends only its own bytes.
const window1 = new Uint8Array(read.buffer, 1000, 3 << 20);
await host.invokeBinary("write_file_bytes", { path: DIR + "/slice.bin", contents: window1 });
expect((await hex(await host.invokeBinary("read_file_bytes", { path: DIR + "/slice.bin" }))) === (await hex(window1)), "a view's bytes");

// A save that replaces the file while it is read: the read answers one whole
// version, never a mix.
const other = read.slice(0, read.length - 12345).reverse();
const otherHash = await hex(other);
const during = outcome(host.invokeBinary("read_file_bytes", { path: DIR + "/copy.bin" }));
await host.invokeBinary("write_file_bytes", { path: DIR + "/copy.bin", contents: other });
const seen = await during;
expect(seen.hash === BIG_SHA256 || seen.hash === otherHash, "a read during a save answered " + JSON.stringify(seen));
test.print("read during a save answered the " + (seen.hash === BIG_SHA256 ? "old" : "new") + " version");
expect((await hex(await host.invokeBinary("read_file_bytes", { path: DIR + "/copy.bin" }))) === otherHash, "the save's bytes");

// The file removed while it is read: the bytes as opened, or its absence.
await host.invokeBinary("write_file_bytes", { path: DIR + "/gone.bin", contents: read });
const removed = outcome(host.invokeBinary("read_file_bytes", { path: DIR + "/gone.bin" }));
await host.invoke("remove_file_quiet", { path: DIR + "/gone.bin" });
const gone = await removed;
expect(gone.hash === BIG_SHA256 || (typeof gone.error === "string" && gone.error.startsWith("Could not read " + DIR + "/gone.bin: ")),
  "a read during a removal answered " + JSON.stringify(gone));

// The slice protocol itself: a call that answers bytes announces them, and
// the page asks for their slices in order. A slice that was not ready when
// it was asked for comes later, as a rejection whose message is {"late": text}.
const invokeUrl = (cmd, args) => "/__hostkit__/invoke?" + encodeURIComponent(JSON.stringify({ cmd, args }));
const announce = async (path) => (await fetch(invokeUrl("read_file_bytes", { path }), { method: "POST" })).json();
const ask = (read, slice) =>
  window.webkit.messageHandlers.hostkitBytes.postMessage(JSON.stringify({ read, slice })).catch((e) => {
    if (e.message.startsWith('{"late":')) return JSON.parse(e.message).late;
    throw e.message;
  });
await host.invokeBinary("write_file_bytes", { path: DIR + "/one.bin", contents: new Uint8Array([0xfb]) });
const one = await announce(DIR + "/one.bin");
expect(one.size === 1 && one.slice >= 3, "a 1-byte file is announced as " + JSON.stringify(one));
expect((await ask(one.read, 0)) === "+w==", "the slice of a 1-byte file");
expect((await ask(one.read, 1).catch((e) => e)) === "no such read", "a read is over after its last slice");
const SLICE = one.slice;

// Sizes around the slices (and base64's groups of three) go both ways byte for
// byte, and several reads at once each answer their own file.
const awkward = [0, 1, 2, 3, SLICE - 1, SLICE, SLICE + 1, 2 * SLICE + 2];
const made = awkward.map((size) => {
  const bytes = new Uint8Array(size);
  for (let at = 0; at < size; at += 65536) crypto.getRandomValues(bytes.subarray(at, Math.min(size, at + 65536)));
  return bytes;
});
for (let i = 0; i < awkward.length; i++) {
  await host.invokeBinary("write_file_bytes", { path: `${DIR}/size-${awkward[i]}.bin`, contents: made[i] });
}
const same = (a, b) => a instanceof Uint8Array && a.length === b.length && a.every((x, i) => x === b[i]);
for (let i = 0; i < awkward.length; i++) {
  expect(same(await host.invokeBinary("read_file_bytes", { path: `${DIR}/size-${awkward[i]}.bin` }), made[i]), `${awkward[i]} bytes read back`);
}
const together = await Promise.all([
  host.invokeBinary("read_file_bytes", { path: BIG }),
  ...awkward.map((size) => host.invokeBinary("read_file_bytes", { path: `${DIR}/size-${size}.bin` })),
]);
expect((await hex(together[0])) === BIG_SHA256, "a large read beside others");
awkward.forEach((size, i) => expect(same(together[i + 1], made[i]), `${size} bytes read beside others`));

// Asks that are not asks, asks out of order, and asks of a read that is over: refused.
for (const bad of ["", "{}", '{"read": -1, "slice": 0}', '{"read": 1, "slice": "0"}', "[".repeat(100000), 5, { read: 1, slice: 0 }]) {
  const answer = await window.webkit.messageHandlers.hostkitBytes.postMessage(bad).then((v) => ({ value: v }), (e) => e.message);
  expect(answer === "malformed read request", "the ask " + JSON.stringify(bad).slice(0, 40) + " answered " + JSON.stringify(answer));
}
const big = await announce(BIG);
expect((await ask(big.read, 1).catch((e) => e)) === "slices asked out of order", "a slice asked ahead of its turn");
expect((await ask(big.read, 0).catch((e) => e)) === "no such read", "a read ended by a wrong ask");

// A file that shrinks while it is read (a save writes it in place): the
// slices read before it shrank are whole, then the read fails with the
// reader's text. Only a few slices are read ahead of the asking, so the
// file shrinks long before its end is read.
const linked = await announce(LINKED);
const count = Math.ceil(linked.size / linked.slice);
const original = await host.invokeBinary("read_file_bytes", { path: LINKED });
const firstSlice = Uint8Array.fromBase64(await ask(linked.read, 0));
expect(same(firstSlice, original.subarray(0, linked.slice)), "the first slice before the file shrank");
await host.invokeBinary("write_file_bytes", { path: LINKED, contents: new Uint8Array(10) });
let shrunk = null;
for (let i = 1; i < count && shrunk === null; i++) {
  try {
    const text = await ask(linked.read, i);
    expect(same(Uint8Array.fromBase64(text), original.subarray(i * linked.slice, (i + 1) * linked.slice)), `slice ${i} read ahead`);
  } catch (e) {
    shrunk = e;
  }
}
expect(shrunk === "Could not read " + LINKED + ": the file became shorter while it was read", "a shrinking file answered " + shrunk);

// A file removed between its slices: the bytes as opened.
const vanishing = await announce(DIR + "/size-" + (2 * SLICE + 2) + ".bin");
const kept = [Uint8Array.fromBase64(await ask(vanishing.read, 0))];
await host.invoke("remove_file_quiet", { path: DIR + "/size-" + (2 * SLICE + 2) + ".bin" });
for (let i = 1; i < 3; i++) kept.push(Uint8Array.fromBase64(await ask(vanishing.read, i)));
const whole = new Uint8Array(2 * SLICE + 2);
kept.forEach((bytes, i) => whole.set(bytes, i * SLICE));
expect(same(whole, made[made.length - 1]), "a file removed between its slices reads as opened");

// The window kept drawing while a large file went each way.
let frames = 0, running = true;
const tick = () => { if (running) { frames++; requestAnimationFrame(tick); } };
requestAnimationFrame(tick);
await host.invokeBinary("write_file_bytes", { path: DIR + "/frames.bin", contents: read });
await host.invokeBinary("read_file_bytes", { path: DIR + "/frames.bin" });
running = false;
expect(frames > 1, "frames drawn during a large read and write: " + frames);

if (fails.length) return verdict("\n");
return "ok";
