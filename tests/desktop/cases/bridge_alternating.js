// Large calls and large events one after the other: a 20 MiB save sent as a
// byte list, then a 20 MiB text sent as an event, six times over. Each save's
// answer comes long after its call, once the shell has parsed and written
// the bytes. The process lives through it and every answer and event arrives
// whole. Constants from the case: DIR.
const host = window.__TQ_HOST__;
const SIZE = 20 * 1024 * 1024;
const text = "p".repeat(SIZE);
const heard = [];
await host.listen("large-text", (e) => heard.push(e.payload === text));
for (let round = 0; round < 6; round++) {
  const saved = await host.invoke("write_file_bytes", { path: DIR + "/big.bin", contents: new Array(SIZE).fill(7) });
  if (saved === null || saved.size !== SIZE) return "round " + round + ": the save answered " + JSON.stringify(saved);
  await host.invoke("plugin:event|emit", { event: "large-text", payload: text });
  test.print("round " + round + " done");
}
for (let i = 0; i < 600 && heard.length < 6; i++) await test.sleep(50);
if (heard.length !== 6 || !heard.every(Boolean)) return "events heard: " + JSON.stringify(heard);
return "ok";
