// Changes made by another process to the open file. The driver changes the
// file after each MARK line and answers with the "changed" file beside it.
await ready();
const waitDriver = async (step) => {
  test.print("MARK " + step);
  const flag = DIR + "/done-" + step;
  await until(async () => (await host.invoke("file_stat", { path: flag })) !== null, "the driver's step " + step, 20000);
};
await menu("file-open"); // answered by the driver: watched.tqorvane
await expectStatus("Opened watched.tqorvane");

// Only the modification time moved, by less than 1 ms, with the same size: no change.
await test.sleep(2500);
await waitDriver("touch");
await test.sleep(5000);
check(bannerText() === "" && statusText() === "Opened watched.tqorvane", "a sub-millisecond touch was taken as a change");

// A clean document is reloaded, and the reload can be undone.
await waitDriver("rewrite");
await expectStatus("Reloaded watched.tqorvane", 10000);
check(bannerText().startsWith("watched.tqorvane changed on disk. Reloaded."), "notice " + bannerText());
check(!isDirty(), "a reloaded document counts as unsaved");
[...document.querySelectorAll(".bot-banner button")].find((b) => b.textContent === "OK").click();
await until(() => bannerText() === "", "the notice to go");

// With unsaved changes the banner offers a choice; "Keep mine" keeps the document.
await edit();
await waitDriver("conflict");
await until(() => $(".bot-banner.is-conflict") !== null, "the conflict banner", 10000);
check(bannerText().startsWith("This file was changed outside the app. You also have unsaved changes."), "conflict " + bannerText());
[...document.querySelectorAll(".bot-banner button")].find((b) => b.textContent === "Keep mine").click();
await until(() => bannerText() === "", "the banner to go");
await test.sleep(5000);
check(bannerText() === "" && isDirty(), "Keep mine: banner back or unsaved mark lost");

// The next save overwrites the outside version.
await saveNow();
await waitDriver("saved");

const firstPage = () => $(".page-tab")?.textContent ?? "";
// An agent puts its version in place just after the user's save: that is a change made outside,
// reloaded into the clean document, not taken for the version saved.
await edit();
await waitDriver("race-save");
await saveNow();
await until(() => firstPage() === "Agent after save", () => "the agent's version after the save, page " + firstPage(), 15000);
check(statusText() === "Reloaded watched.tqorvane", "status " + statusText());

// An agent writes half a version, and puts its whole version in place while the editor reads the half:
// the reload of the half fails, and the whole version is still taken for a change and reloaded.
await waitDriver("race-read");
await until(() => bannerText().includes("could not be reloaded yet"), () => "the failed reload, banner " + bannerText(), 15000);
await until(() => firstPage() === "Agent whole", () => "the whole version, page " + firstPage(), 15000);
check(!isDirty(), "a reloaded document counts as unsaved");

// An agent renames its version into place while the document is opened again (from the recent
// files): the version opened is the one read, and the agent's is a change made outside, reloaded.
await waitDriver("race-open");
await menu("file-open-recent");
const recentEntry = () => [...document.querySelectorAll(".recent-dialog-list button")].find((e) => e.title === DIR + "/watched.tqorvane");
await until(recentEntry, "the Open Recent dialog");
recentEntry().click();
await expectStatus("Opened watched.tqorvane");
check(firstPage() === "Agent whole", "the version opened, page " + firstPage());
await until(() => firstPage() === "Agent during open", () => "the agent's version after the open, page " + firstPage(), 15000);
check(!isDirty(), "a reloaded document counts as unsaved");
return "ok";
