// Save, save as, reopen, refused and missing files, the recent list.
// DIR is a scratch folder prepared by the driver, which answers the native
// dialogs with the files named in the comments.
await ready();
check(titleName() === "Untitled.tqorvane", "start name " + titleName());

// Save of a document without a path asks for one, once.
await edit();
await saveNow(); // plan.tqorvane
check(statusText() === "Saved plan.tqorvane" && titleName() === "plan.tqorvane", "after save: " + statusText());
await menu("insert-page");
await until(isDirty, "the added page");
await saveNow();
test.print("MARK saved-twice");

// Save As always asks, proposing the current name.
await saveNow("file-save-as", "copy.tqorvane");
check(titleName() === "copy.tqorvane", "after save as: " + titleName());
check(JSON.stringify(await recent()) === JSON.stringify([DIR + "/copy.tqorvane", DIR + "/plan.tqorvane"]), "recent " + JSON.stringify(await recent()));

// A file the reader refuses and a path that is gone keep the document.
await edit();
await menu("file-open"); // bad.tqorvane
await answerQuestion("Don't Save");
await expectStatus("This file is not a TQ Orvane diagram.");
check(titleName() === "copy.tqorvane" && isDirty(), "the refused file replaced the document");
await menu("file-open"); // gone.tqorvane
await answerQuestion("Don't Save");
await expectStatus("Could not open that file.");
check(titleName() === "copy.tqorvane", "a missing file replaced the document");

// Reopening: asked once more (still unsaved), then loaded clean.
await menu("file-open"); // plan.tqorvane
await answerQuestion("Don't Save");
await expectStatus("Opened plan.tqorvane");
check(!isDirty() && titleName() === "plan.tqorvane", "reopened state");
// An open adds the file to the recent files after it shows the document.
const onTop = (path, what) => until(async () => (await recent())[0] === path, what);
await onTop(DIR + "/plan.tqorvane", "the reopened file on top of the recent files");

// A cancelled open dialog changes nothing.
await menu("file-open");
await test.sleep(1500);
check(statusText() === "Opened plan.tqorvane", "a cancelled dialog changed the status");

// Thirteen more files: the recent list keeps the newest twelve, newest first.
for (let i = 0; i < 13; i++) {
  await menu("file-open"); // many-<i>.tqorvane
  await expectStatus("Opened many-" + i + ".tqorvane");
}
const want = Array.from({ length: 12 }, (_, k) => DIR + "/many-" + (12 - k) + ".tqorvane");
let list = [];
await until(async () => JSON.stringify((list = await recent())) === JSON.stringify(want), () => "recent after 13 opens " + JSON.stringify(list));

// Open Recent reaches the same files.
await menu("file-open-recent");
const entry = () => [...document.querySelectorAll(".recent-dialog-list button")].find((e) => e.title === DIR + "/many-5.tqorvane");
await until(entry, "the Open Recent dialog");
entry().click();
await expectStatus("Opened many-5.tqorvane");
await onTop(DIR + "/many-5.tqorvane", "Open Recent to move the file to the top");
return "ok";
