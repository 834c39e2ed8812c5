// Where the native file dialogs open. The driver answers them in order and
// checks the folder each opened in (noted in the comments).
await ready();

await menu("file-open"); // the home folder: no document path, no recent file yet
await expectStatus("Opened plan.tqorvane");
await menu("file-export-png"); // the document's folder
await expectStatus("Exported plan.png");
await menu("file-new");
await expectStatus("Started Untitled.tqorvane");
await saveNow("file-save-as", "new.tqorvane"); // no path: the folder of the most recent file, plan.tqorvane
await saveNow("file-save-as", "again.tqorvane"); // the document's folder
await menu("file-open"); // the document's folder
await expectStatus("Opened plan.tqorvane");
return "ok";
