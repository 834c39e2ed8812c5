// File commands answer while secret calls wait on the keyring's unlock
// prompt: more secret calls than a queue has workers are left waiting on the
// prompt, and meanwhile files are saved, read and looked at through both
// channels of the bridge. Then the test answers the prompt, as the user
// would, and the secret calls finish. Constants from the case: DIR, and
// PROMPT, the test's address that answers once the prompt is on the screen.
const SECRETS = 6;
const secrets = Array.from({ length: SECRETS }, (_, i) => {
  const call = { settled: false };
  call.done = host.invoke("tq_account_set_secret", { appId: "tq-orvane", value: "secret " + i }).then(
    (value) => ({ value }),
    (error) => ({ error }),
  );
  call.done.then(() => (call.settled = true));
  return call;
});
const waiting = () => secrets.filter((s) => !s.settled).length;

const shown = await (await fetch(PROMPT)).text();
check(shown === "shown", "the keyring's unlock prompt: " + shown);
check(waiting() === SECRETS, "secret calls answered before the prompt was answered: " + (SECRETS - waiting()));

// Each file command, alone, answers while the secret calls wait; a stalled one
// fails the case instead of hanging it.
const answered = (what, call) =>
  Promise.race([
    call,
    new Promise((_, reject) => setTimeout(() => reject(new Error(what + " waited behind the secret calls")), 60000)),
  ]);
const bytes = new Uint8Array(300000).map((_, i) => i % 251);
const same = (a, b) => a.length === b.length && a.every((x, i) => x === b[i]);
const path = DIR + "/saved.bin";
// A save answers the status of the file it wrote.
const wrote = (answer, size) => answer !== null && typeof answer === "object" && answer.size === size && answer.mtime_ms > 0;
check(wrote(await answered("a save as a byte list", host.invoke("write_file_bytes", { path, contents: Array.from(bytes) })), bytes.length),
      "the save does not answer the status of the file it wrote");
check(same(Uint8Array.from(await answered("a read as a byte list", host.invoke("read_file_bytes", { path }))), bytes), "the bytes read back");
const reversed = bytes.slice().reverse();
check(wrote(await answered("a save over the private scheme", host.invokeBinary("write_file_bytes", { path, contents: reversed })), reversed.length),
      "the second save does not answer the status of the file it wrote");
check(same(await answered("a read over the private scheme", host.invokeBinary("read_file_bytes", { path })), reversed), "the second bytes read back");
const stat = await answered("a look at the file", host.invoke("file_stat", { path }));
check(stat && stat.size === bytes.length, "the file's size " + JSON.stringify(stat));
check(waiting() === SECRETS, "secret calls answered before the prompt was answered: " + (SECRETS - waiting()));

// The user answers the prompt: every secret call finishes, and one of the values is kept.
test.print("UNLOCK");
const outcomes = await Promise.all(secrets.map((s) => s.done));
check(outcomes.every((o) => o.value === null), "the secret calls answered " + JSON.stringify(outcomes));
const kept = await host.invoke("tq_account_get_secret", { appId: "tq-orvane" });
check(/^secret [0-5]$/.test(kept), "the keyring keeps " + JSON.stringify(kept));
return "ok";
