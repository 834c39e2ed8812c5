// Pairs of saves at the same moment, through the bridge's byte transport as
// the page makes them: of one path, and of two files whose names share their
// first 230 bytes. None fails and each file ends as one of its own saves
// wrote it.
const same = (a, b) => a.length === b.length && a.every((v, i) => v === b[i]);
const data = await host.invoke("app_data_file", { name: "probe" });
const folder = data.slice(0, data.lastIndexOf("/"));
const long = "x".repeat(230);
const targets = [
  { name: "one path", paths: [folder + "/together.tqorvane", folder + "/together.tqorvane"] },
  { name: "two long names", paths: [`${folder}/${long}one.tqorvane`, `${folder}/${long}two.tqorvane`] },
];
const content = (round, which) => {
  const bytes = new Uint8Array(96 * 1024 + which * 4096).fill(1 + ((round * 2 + which) % 250));
  bytes.set(new TextEncoder().encode(`SAVE ${round} ${which}\n`), 0);
  return bytes;
};
for (const { name, paths } of targets) {
  const failures = [];
  for (let round = 0; round < 300; round++) {
    const pair = [content(round, 0), content(round, 1)];
    const results = await Promise.allSettled(pair.map((contents, i) => host.invokeBinary("write_file_bytes", { path: paths[i], contents })));
    for (const r of results) if (r.status === "rejected") failures.push(`round ${round}: ${r.reason}`);
    for (let i = 0; i < 2; i++) {
      const now = await host.invokeBinary("read_file_bytes", { path: paths[i] });
      const own = paths[0] === paths[1] ? pair : [pair[i]];
      check(own.some((bytes) => same(now, bytes)), `${name}, round ${round}: ${paths[i]} holds ${now.length} bytes of none of its saves`);
    }
  }
  check(failures.length === 0, `${name}: ${failures.length} of 600 saves failed: ${failures.slice(0, 3).join(" | ")}`);
}
return "ok";
