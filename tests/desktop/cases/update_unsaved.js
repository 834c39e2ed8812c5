// With unsaved changes the question comes after the installation and before
// the restart; Cancel keeps the application running with the prompt open,
// and "Install update" can be pressed again.
const question = () =>
  [...document.querySelectorAll('[role="alertdialog"]')].find((d) => d.querySelector("h2")?.textContent === "Unsaved changes");

const dialog = await waitFor(prompt);
if (!dialog) return "the update prompt did not appear";
// A real edit: Insert > Page from the native menu leaves unsaved changes.
await test.untilListening("app-menu");
await test.chooseMenu("Insert", "Page");
const dirty = await waitFor(() => document.querySelector(".doc-title.is-dirty"));
if (!dirty) return "the document did not get unsaved changes";

if (question()) return "a question is shown before the installation";
button(dialog, "Install update").click();
if (!(await waitFor(question))) return "no unsaved-changes question after the installation";
const progress = prompt()?.querySelector(".update-progress")?.textContent;
if (progress !== "Restarting…") return "progress while asking: " + progress;
test.print("MARK question");
button(question(), "Cancel").click();
if (!(await waitFor(() => !question()))) return "the question stayed after Cancel";
await test.sleep(500);
if (prompt() !== dialog) return "the prompt closed after Cancel";
const install = button(dialog, "Install update");
if (!install || install.disabled) return "Install update is not available again after Cancel";
if (!button(dialog, "Later")) return "Later is missing after Cancel";
if (dialog.querySelector(".update-error")) return "an error is shown after Cancel";
if (dialog.querySelector(".update-progress")) return "a progress text is left after Cancel";
test.print("MARK cancelled");

install.click();
if (!(await waitFor(question))) return "no question after the second install";
test.print("MARK question");
button(question(), "Don't Save").click();
test.print("MARK dont-save");
await test.sleep(30000);
return "the application did not restart after Don't Save";
