// Pairs of saves of one path at the same moment, through the bridge's byte
// transport as the page makes them: none fails and the file ends as one of
// the pair wrote it.
const same = (a, b) => a.length === b.length && a.every((v, i) => v === b[i]);
const data = await host.invoke("app_data_file", { name: "probe" });
const path = data.slice(0, data.lastIndexOf("/")) + "/together.tqorvane";
const content = (round, which) => {
  const bytes = new Uint8Array(96 * 1024 + which * 4096).fill(1 + ((round * 2 + which) % 250));
  bytes.set(new TextEncoder().encode(`SAVE ${round} ${which}\n`), 0);
  return bytes;
};
const failures = [];
for (let round = 0; round < 300; round++) {
  const pair = [content(round, 0), content(round, 1)];
  const results = await Promise.allSettled(pair.map((contents) => host.invokeBinary("write_file_bytes", { path, contents })));
  for (const r of results) if (r.status === "rejected") failures.push(`round ${round}: ${r.reason}`);
  const now = await host.invokeBinary("read_file_bytes", { path });
  check(same(now, pair[0]) || same(now, pair[1]), `round ${round}: the file holds ${now.length} bytes of neither save`);
}
check(failures.length === 0, `${failures.length} of 600 saves failed: ${failures.slice(0, 3).join(" | ")}`);
return "ok";
