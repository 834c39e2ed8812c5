// Run in the real window's page by bench/bridge-bytes.mjs (through the test
// harness): moves each listed file through the bridge and back, timing each
// way and watching the page's animation frames meanwhile.
const host = window.__TQ_HOST__;
const setup = await host.invoke("app_data_file", { name: "bench.json" });
const plan = JSON.parse(new TextDecoder().decode(await host.invokeBinary("read_file_bytes", { path: setup })));

// Times `work` while counting animation frames and the longest gap between two.
async function timed(work) {
  let frames = 0, last = performance.now(), longest = 0, running = true;
  const tick = (t) => {
    if (!running) return;
    frames += 1;
    longest = Math.max(longest, t - last);
    last = t;
    requestAnimationFrame(tick);
  };
  requestAnimationFrame(tick);
  const start = performance.now();
  const value = await work();
  const ms = performance.now() - start;
  running = false;
  longest = Math.max(longest, performance.now() - last);
  return { ms, frames, longestFrameGapMs: longest, value };
}

// The median run of `work`, by time.
async function median(runs, work) {
  const all = [];
  for (let i = 0; i < runs; i++) all.push(await timed(work));
  all.sort((a, b) => a.ms - b.ms);
  return all[Math.floor(all.length / 2)];
}

// Random bytes made in the page, for a write of a file the read refuses.
function randomBytes(size) {
  const out = new Uint8Array(size);
  for (let at = 0; at < size; at += 65536) crypto.getRandomValues(out.subarray(at, Math.min(size, at + 65536)));
  return out;
}

const results = [];
for (const file of plan.files) {
  const runs = file.runs ?? 1;
  const read = await median(runs, () => host.invokeBinary("read_file_bytes", { path: file.path }).catch((e) => ({ refused: e })));
  let bytes = read.value;
  if (bytes && bytes.refused !== undefined) {
    read.refused = bytes.refused;
    bytes = randomBytes(file.size);
  } else if (!(bytes instanceof Uint8Array) || bytes.length !== file.size) {
    throw new Error("short read of " + file.path);
  }
  const write = await median(runs, () => host.invokeBinary("write_file_bytes", { path: file.path + ".out", contents: bytes }));
  const entry = { label: file.label, size: file.size, runs, read: { ...read, value: undefined }, write: { ...write, value: undefined } };
  // The UI process's peak so far is the binary calls' own.
  test.print("MARK binary");
  await test.sleep(300);
  if (file.lists) {
    // The byte-list form (JSON arrays of numbers), for comparison.
    const listRead = await timed(() => host.invoke("read_file_bytes", { path: file.path }));
    const listWrite = await timed(() => host.invoke("write_file_bytes", { path: file.path + ".out", contents: Array.from(bytes) }));
    entry.listRead = { ...listRead, value: undefined };
    entry.listWrite = { ...listWrite, value: undefined };
  }
  results.push(entry);
}
test.print("RESULT " + JSON.stringify(results));
test.print("MARK done");
await test.sleep(1500);
return "ok";
