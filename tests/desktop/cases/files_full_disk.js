// On a full disk: the document (opened through the dialog) grows by many
// pages and the save fails; every name of the file keeps its bytes.
const same = (a, b) => a.length === b.length && a.every((v, i) => v === b[i]);
await ready();
await menu("file-open");
await until(() => statusText().startsWith("Opened "), () => "the open, status " + statusText());
const before = await host.invokeBinary("read_file_bytes", { path: NAMES[0] });
// Some hundred pages make the file several blocks longer.
for (let i = 0; i < 300; i++) await menu("insert-page");
await until(isDirty, "the added pages");
await menu("file-save");
await expectStatus("Could not save the diagram.", 60000);
check(isDirty(), "a failed save marked the document saved");
for (const path of NAMES) {
  const after = await host.invokeBinary("read_file_bytes", { path });
  check(same(after, before), `${path} holds ${after.length} other bytes, had ${before.length}`);
}
return "ok";
