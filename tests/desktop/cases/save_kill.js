// Saves one document again and again through the page's byte transport until
// the process is killed; with a "once" file beside the folder, saves once and
// ends. Each save writes a generation number, a body of one repeated byte and
// an end mark, so that a torn or mixed file is seen at once.
const host = window.__TQ_HOST__;
const data = await host.invoke("app_data_file", { name: "probe" });
const folder = data.slice(0, data.lastIndexOf("/")) + "/saves";
const path = folder + "/doc.tqorvane";
const once = (await host.invoke("file_stat", { path: folder + ".once" })) !== null;
const size = 4 * 1024 * 1024;
const save = async (generation) => {
  const bytes = new Uint8Array(size).fill(generation % 251);
  const head = new TextEncoder().encode("TQSAVE " + String(generation).padStart(8, "0") + "\n");
  bytes.set(head, 0);
  bytes.set(new TextEncoder().encode("\nEND"), size - 4);
  await host.invokeBinary("write_file_bytes", { path, contents: bytes });
};
let generation = Math.floor(Math.random() * 1e6);
if (once) {
  await save(generation);
  return "ok";
}
test.print("MARK saving");
for (;;) await save(++generation);
