// Closing the window with unsaved changes asks the question, whichever way the
// close is asked for: Cancel keeps the window, Don't Save closes it.
await host.listen("app-exit-requested", () => test.print("UNEXPECTED app-exit-requested"));
hook.load({
  format: "tqorvane", version: 1, appVersion: "0.1.4", currentPageId: "p_g",
  pages: [{ id: "p_g", name: "Page 1", width: 1600, height: 1100, background: "#f7f4ee",
            grid: { size: 16, visible: true, snap: true }, guides: true,
            layers: [{ id: "l_g", name: "Layer 1", visible: true, locked: false, objects: [] }] }],
});
const until = async (cond, ms = 3000) => {
  for (let i = 0; i < ms / 20 && !cond(); i++) await test.sleep(20);
  return cond();
};
const dialog = () => document.querySelector(".unsaved-dialog");
// Waits for the question and answers it with the button of that label.
const answer = async (how, label) => {
  if (!(await until(() => dialog() !== null))) throw new Error(how + " asked no question");
  const text = document.getElementById("unsaved-copy").textContent;
  if (text !== "Do you want to save changes to Test.tqorvane?") throw new Error("question " + JSON.stringify(text));
  // Printed before the click: after Don't Save the process may end at once.
  test.print("ANSWER " + label);
  [...dialog().querySelectorAll("button")].find((b) => b.textContent === label).click();
  if (!(await until(() => dialog() === null))) throw new Error("the question stayed after " + label);
};
// The frame is ready once it listens to the menu, the close request and the held-back quit.
await test.untilListening("app-menu", "hostkit://close-requested", "app-exit-requested");
// A real edit: Page from the menu adds a page and marks the document dirty.
await test.chooseMenu("Insert", "Page");
// The title bar shows the unsaved mark once the frame has drawn the dirty state.
if (!(await until(() => document.querySelector(".doc-title.is-dirty") !== null))) return "the document did not become dirty";

try {
  await test.chooseMenu("File", "Close");
  await answer("File > Close", "Cancel");
  test.print("KEYS ctrl+w");
  await answer("Ctrl+W", "Cancel");
  test.closeWindow();
  await answer("the close button", "Cancel");
  await test.sleep(300);
  await host.invoke("plugin:window|inner_size");
  if (!hook.state().dirty) return "Cancel changed the document";
  test.print("MARK kept");
  await test.chooseMenu("Window", "Close");
  await answer("Window > Close", "Don't Save");
} catch (e) {
  return e.message;
}
await test.sleep(5000);
return "the window stayed open after Don't Save";
