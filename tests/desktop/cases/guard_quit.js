// Quitting with unsaved changes asks the question: Cancel keeps the
// application running, Don't Save ends it with status 0.
const until = async (cond, ms = 3000) => {
  for (let i = 0; i < ms / 20 && !cond(); i++) await test.sleep(20);
  return cond();
};
const dialog = () => document.querySelector(".unsaved-dialog");
const answer = async (how, label) => {
  if (!(await until(() => dialog() !== null))) throw new Error(how + " asked no question");
  // Printed before the click: after Don't Save the process may end at once.
  test.print("ANSWER " + label);
  [...dialog().querySelectorAll("button")].find((b) => b.textContent === label).click();
  if (!(await until(() => dialog() === null))) throw new Error("the question stayed after " + label);
};
// The frame is ready once it listens to the menu, the close request and the held-back quit.
await test.untilListening("app-menu", "hostkit://close-requested", "app-exit-requested");
await test.chooseMenu("Insert", "Page");
// The title bar shows the unsaved mark once the frame has drawn the dirty state.
if (!(await until(() => document.querySelector(".doc-title.is-dirty") !== null))) return "the document did not become dirty";
// The page mirrors the flag to the shell without waiting; setting it here too orders it before the quit.
await host.invoke("set_document_dirty", { dirty: true });
try {
  host.invoke("plugin:process|exit", { code: 0 }).catch(() => {});
  await answer("quitting", "Cancel");
  await test.sleep(500);
  await host.invoke("plugin:window|inner_size");
  test.print("MARK kept");
  host.invoke("plugin:process|exit", { code: 0 }).catch(() => {});
  await answer("quitting again", "Don't Save");
} catch (e) {
  return e.message;
}
await test.sleep(5000);
return "still running after Don't Save";
