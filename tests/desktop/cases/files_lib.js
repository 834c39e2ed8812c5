// Helpers put in front of the document-file cases: waiting for the frame,
// choosing menu items, reading the title bar, the status line and the banner.
const statusText = () => $(".status-copy")?.textContent ?? "";
const titleName = () => $(".doc-title-name")?.textContent ?? "";
const isDirty = () => $(".doc-title.is-dirty") !== null;
const bannerText = () => $(".bot-banner")?.textContent ?? "";
const menu = (id) => host.emit("app-menu", id);
/** Waits for the frame and its subscription to menu choices (seen once About opens). */
async function ready() {
  await until(() => $(".status-copy") !== null, "the frame");
  await until(async () => {
    await menu("help-about");
    await test.sleep(200);
    return $(".about-wordmark") !== null;
  }, "the menu subscription");
  await until(async () => {
    window.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape" }));
    await test.sleep(200);
    return $(".about-wordmark") === null;
  }, "About to close");
  await test.sleep(300);
}
const expectStatus = (text, ms) => until(() => statusText() === text, () => `status "${text}", is "${statusText()}"`, ms);
/** Makes an edit that marks the document unsaved. */
async function edit() {
  await menu("view-grid");
  await until(isDirty, "the unsaved mark");
}
/** Saves (in place, or with the menu item given) and waits until the document counts as saved under the name. */
async function saveNow(id = "file-save", name = null) {
  await menu(id);
  await until(() => !isDirty() && (name === null ? statusText().startsWith("Saved ") : statusText() === "Saved " + name), () => "the save, status " + statusText());
}
const recent = async () => (await host.invoke("get_recent_files")).map((r) => r.path);
/** Waits for the unsaved-changes question and chooses an answer. */
async function answerQuestion(label) {
  const button = () => [...document.querySelectorAll("[role=alertdialog] button")].find((b) => b.textContent === label);
  await until(button, "the unsaved-changes question");
  button().click();
}
