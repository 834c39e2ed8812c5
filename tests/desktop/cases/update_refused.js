// A package whose signature does not verify is refused: the prompt shows why,
// stays usable, and "Later" dismisses it for the rest of the run.

const dialog = await waitFor(prompt);
if (!dialog) return "the update prompt did not appear";
button(dialog, "Install update").click();
const error = await waitFor(() => dialog.querySelector(".update-error"));
if (!error) return "no error after a refused package";
test.print("ERROR " + error.textContent);
const install = button(dialog, "Install update");
if (!install || install.disabled) return "Install update is not available after the failure";
if (dialog.querySelector(".update-progress")) return "a progress text is left after the failure";
button(dialog, "Later").click();
if (!(await waitFor(() => !prompt(), 2000))) return "Later did not close the prompt";
await test.sleep(1000);
if (prompt()) return "the prompt came back";
return "ok";
