// A package whose signature does not verify is refused: the prompt shows why,
// stays usable, and "Later" dismisses it for the rest of the run.

const dialog = await until(prompt, "the update prompt", 20000);
button(dialog, "Install update").click();
const error = await until(() => dialog.querySelector(".update-error"), "an error after the refused package", 20000);
test.print("ERROR " + error.textContent);
const install = button(dialog, "Install update");
if (!install || install.disabled) return "Install update is not available after the failure";
if (dialog.querySelector(".update-progress")) return "a progress text is left after the failure";
button(dialog, "Later").click();
await until(() => !prompt(), "Later to close the prompt", 2000);
await test.sleep(1000);
if (prompt()) return "the prompt came back";
return "ok";
