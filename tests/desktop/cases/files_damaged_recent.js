// With a damaged recent-files store: opening a document succeeds, and the
// document is on the recent list, in the Open Recent dialog too.
await ready();
await menu("file-open");
await expectStatus("Opened " + DOC.slice(DOC.lastIndexOf("/") + 1));
await until(async () => (await recent())[0] === DOC, "the document on the recent list");
await menu("file-open-recent");
await until(() => [...document.querySelectorAll(".recent-dialog-list button")].some((e) => e.title === DOC), "the Open Recent dialog");
return "ok";
