// Answers that come long after their calls. Each 20 MiB save goes to a pipe
// that the test empties only once the page has stayed quiet for longer than
// WebKit keeps an idle script context and has then sent itself a 20 MiB event, so
// that every save is answered after WebKit has replaced the context its call
// came with. Every answer arrives, and the process lives through it.
// Constants from the case: PIPE.
const host = window.__TQ_HOST__;
const SIZE = 20 * 1024 * 1024;
// WebKit drops a script context that has been idle for 10 s.
const QUIET_MS = 12000;
const text = "p".repeat(SIZE);
const heard = [];
await host.listen("large-text", (e) => heard.push(e.payload === text));
for (let round = 0; round < 6; round++) {
  const saved = host.invoke("write_file_bytes", { path: PIPE, contents: new Array(SIZE).fill(round) });
  await test.sleep(QUIET_MS);
  await host.invoke("plugin:event|emit", { event: "large-text", payload: text });
  test.print("DRAIN " + round);
  const answer = await saved;
  if (answer === null || typeof answer.mtime_ms !== "number") return "round " + round + ": the save answered " + JSON.stringify(answer);
}
for (let i = 0; i < 600 && heard.length < 6; i++) await test.sleep(50);
if (heard.length !== 6 || !heard.every(Boolean)) return "events heard: " + JSON.stringify(heard);
return "ok";
