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

const results = [];
for (const file of plan.files) {
  const read = await timed(() => host.invokeBinary("read_file_bytes", { path: file.path }));
  if (!(read.value instanceof Uint8Array) || read.value.length !== file.size) throw new Error("short read of " + file.path);
  const write = await timed(() => host.invokeBinary("write_file_bytes", { path: file.path + ".out", contents: read.value }));
  const entry = { label: file.label, size: file.size, read: { ...read, value: undefined }, write: { ...write, value: undefined } };
  if (file.lists) {
    // The byte-list form (JSON arrays of numbers), for comparison.
    const listRead = await timed(() => host.invoke("read_file_bytes", { path: file.path }));
    const listWrite = await timed(() => host.invoke("write_file_bytes", { path: file.path + ".out", contents: Array.from(read.value) }));
    entry.listRead = { ...listRead, value: undefined };
    entry.listWrite = { ...listWrite, value: undefined };
  }
  results.push(entry);
}
test.print("RESULT " + JSON.stringify(results));
test.print("MARK done");
await test.sleep(1500);
return "ok";
