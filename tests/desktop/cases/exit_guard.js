// A dirty document holds back closing and exiting until the page permits it:
// the page asks its unsaved-changes question for each, and the shell holds the
// exit back until it is permitted.
const host = window.__TQ_HOST__;
// The editor's document gets unsaved changes (Ctrl+N starts a new, unsaved one),
// so that the page's unsaved-changes guard holds each close request with its question.
// The key is sent again until the page, which binds its keys once it has started, takes it.
for (let i = 0; i < 50 && !document.querySelector(".doc-title.is-dirty"); i++) {
  window.dispatchEvent(new KeyboardEvent("keydown", { key: "n", ctrlKey: true }));
  await test.sleep(100);
}
if (!document.querySelector(".doc-title.is-dirty")) return "the document did not become unsaved";
/** Answers the page's pending unsaved-changes question with the button of that label. */
const answer = async (label) => {
  for (let i = 0; i < 100 && !document.querySelector(".unsaved-actions"); i++) await test.sleep(20);
  const button = [...document.querySelectorAll(".unsaved-actions button")].find((b) => b.textContent === label);
  button?.click();
  return !!button;
};
let held = 0;
const waitHeld = async (n) => {
  for (let i = 0; i < 60 && held < n; i++) await test.sleep(50);
  return held >= n;
};
await host.listen("app-exit-requested", (ev) => {
  if (ev.payload !== null) test.print("BAD payload " + JSON.stringify(ev.payload));
  held++;
});
await host.invoke("set_document_dirty", { dirty: true });
test.closeWindow();
for (let i = 0; i < 100 && !document.querySelector(".unsaved-actions"); i++) await test.sleep(20);
if (!document.querySelector(".unsaved-actions")) return "closing the window was not held back";
await host.invoke("plugin:window|inner_size");
test.print("MARK held-close");
await host.invoke("plugin:process|exit", { code: 3 });
if (!(await waitHeld(1))) return "the exit request with a code was not held back";
// Cancel keeps the application running, with the exit still held back.
if (!(await answer("Cancel"))) return "the held-back exit asked no question";
await test.sleep(300);
await host.invoke("plugin:window|inner_size");
test.print("MARK held-exit-code");
await host.invoke("permit_exit");
test.print("MARK permitted");
test.closeWindow();
if (!(await answer("Don't Save"))) return "closing the window asked no question";
await test.sleep(5000);
return "the window stayed open after permit_exit";
