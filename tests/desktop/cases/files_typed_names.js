// Names typed into the real save dialog without their extension: the driver
// types each name into GTK's dialog with real keys when the script asks
// ("NAME <typed>"), and answers the question whether to replace a file
// ("REPLACE <typed>": first "Cancel", back in the dialog the name again,
// then "Replace"). HOME is where the dialogs open.
await ready();
const windowTitle = () => test.windowTitle();

// The document: saved as typed, found under its full name.
await menu("file-save-as");
test.print("NAME inline");
await expectStatus("Saved inline.tqorvane");
check(titleName() === "inline.tqorvane", "title bar " + titleName());
check((await windowTitle()) === "inline.tqorvane \u2014 TQ Orvane", "window title " + (await windowTitle()));
check(JSON.stringify(await recent()) === JSON.stringify([HOME + "/inline.tqorvane"]), "recent " + JSON.stringify(await recent()));

// The exports, each with its own extension; one typed in capitals keeps it.
for (const [id, typed, saved] of [
  ["file-export-png", "inline", "inline.png"],
  ["file-export-svg", "INLINE.SVG", "INLINE.SVG"],
  ["file-export-pdf", "inline", "inline.pdf"],
]) {
  await menu(id);
  test.print("NAME " + typed);
  await expectStatus("Exported " + saved, 90000);
}

// A name typed with the extension in capitals keeps it.
await menu("file-save-as");
test.print("NAME Plan.TQORVANE");
await expectStatus("Saved Plan.TQORVANE");

// The file of the final name exists: asked before it is written.
await menu("insert-page");
await until(isDirty, "the added page");
await menu("file-save-as");
test.print("REPLACE inline");
await expectStatus("Saved inline.tqorvane", 60000);
check(titleName() === "inline.tqorvane" && !isDirty(), "after replacing: " + titleName());
return "ok";
