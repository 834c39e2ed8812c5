// Opens the document (the driver answers the dialog), reports the status and
// waits until the driver has looked at the file. Then, by MODE: "check" ends;
// "once" adds a page and saves once, a save that the driver has arranged to
// be killed part-way (once ARMED exists); "again" saves again and again until
// the driver kills the process.
await ready();
await menu("file-open");
await until(() => statusText().startsWith("Opened "), () => "the open, status " + statusText());
test.print("MARK opened " + statusText());
if (MODE === "check") return "ok";
await until(async () => (await host.invoke("file_stat", { path: GO })) !== null, "the driver's go-ahead", 60000);
await menu("insert-page");
await until(isDirty, "the added page");
if (MODE === "once") {
  await host.invoke("write_file_bytes", { path: ARMED, contents: [1] });
  test.print("MARK saving");
  await menu("file-save");
  await expectStatus("Saved " + titleName(), 60000);
  throw new Error("the save was not killed");
}
test.print("MARK saving");
for (let i = 0; ; i++) {
  await saveNow();
  await menu(i % 2 ? "insert-page" : "view-grid");
  await until(isDirty, "the edit");
}
