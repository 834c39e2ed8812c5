// Closing the window with unsaved changes asks the question, whichever way the
// close is asked for: Cancel keeps the window, Don't Save closes it.
await host.listen("app-exit-requested", () => test.print("UNEXPECTED app-exit-requested"));
loadPage();
const QUESTION = "Do you want to save changes to Test.tqorvane?";
// The frame is ready once it listens to the menu, the close request and the held-back quit.
await test.untilListening("app-menu", "hostkit://close-requested", "app-exit-requested");
// A real edit: Page from the menu adds a page and marks the document dirty.
await test.chooseMenu("Insert", "Page");
// The title bar shows the unsaved mark once the frame has drawn the dirty state.
await until(() => $(".doc-title.is-dirty") !== null, "the document to become dirty", 3000);

try {
  await test.chooseMenu("File", "Close");
  await answer("File > Close", "Cancel", QUESTION);
  test.print("KEYS ctrl+w");
  await answer("Ctrl+W", "Cancel", QUESTION);
  test.closeWindow();
  await answer("the close button", "Cancel", QUESTION);
  await test.sleep(300);
  await host.invoke("plugin:window|inner_size");
  if (!hook.state().dirty) return "Cancel changed the document";
  test.print("MARK kept");
  await test.chooseMenu("Window", "Close");
  await answer("Window > Close", "Don't Save", QUESTION);
} catch (e) {
  return e.message;
}
await test.sleep(5000);
return "the window stayed open after Don't Save";
