// With unsaved changes the question comes after the installation and before
// the restart; Cancel keeps the application running with the prompt open,
// and "Install update" can be pressed again.
const question = () =>
  [...document.querySelectorAll('[role="alertdialog"]')].find((d) => d.querySelector("h2")?.textContent === "Unsaved changes");

const dialog = await until(prompt, "the update prompt", 20000);
// A real edit: Insert > Page from the native menu leaves unsaved changes.
await test.untilListening("app-menu");
await test.chooseMenu("Insert", "Page");
await until(() => $(".doc-title.is-dirty"), "the document to get unsaved changes", 20000);

if (question()) return "a question is shown before the installation";
button(dialog, "Install update").click();
await until(question, "the unsaved-changes question after the installation", 20000);
const progress = prompt()?.querySelector(".update-progress")?.textContent;
if (progress !== "Restarting…") return "progress while asking: " + progress;
test.print("MARK question");
button(question(), "Cancel").click();
await until(() => !question(), "the question to go after Cancel", 20000);
await test.sleep(500);
if (prompt() !== dialog) return "the prompt closed after Cancel";
const install = button(dialog, "Install update");
if (!install || install.disabled) return "Install update is not available again after Cancel";
if (!button(dialog, "Later")) return "Later is missing after Cancel";
if (dialog.querySelector(".update-error")) return "an error is shown after Cancel";
if (dialog.querySelector(".update-progress")) return "a progress text is left after Cancel";
test.print("MARK cancelled");

install.click();
await until(question, "the question after the second install", 20000);
test.print("MARK question");
button(question(), "Don't Save").click();
test.print("MARK dont-save");
await test.sleep(30000);
return "the application did not restart after Don't Save";
