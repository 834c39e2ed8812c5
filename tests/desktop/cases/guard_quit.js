// Quitting with unsaved changes asks the question: Cancel keeps the
// application running, Don't Save ends it with status 0.
// The frame is ready once it listens to the menu, the close request and the held-back quit.
await test.untilListening("app-menu", "hostkit://close-requested", "app-exit-requested");
await test.chooseMenu("Insert", "Page");
// The title bar shows the unsaved mark once the frame has drawn the dirty state.
await until(() => $(".doc-title.is-dirty") !== null, "the document to become dirty", 3000);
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
