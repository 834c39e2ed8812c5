// A page that listens to the close request holds the close and ends the
// window itself.
const host = window.__TQ_HOST__;
// The editor's document gets unsaved changes (Ctrl+N starts a new, unsaved one),
// so that the page's unsaved-changes guard holds each close request with its question.
// The key is sent again until the page, which binds its keys once it has started, takes it.
for (let i = 0; i < 50 && !document.querySelector(".doc-title.is-dirty"); i++) {
  window.dispatchEvent(new KeyboardEvent("keydown", { key: "n", ctrlKey: true }));
  await test.sleep(100);
}
if (!document.querySelector(".doc-title.is-dirty")) return "the document did not become unsaved";
let requests = 0;
await host.listen("hostkit://close-requested", () => { requests++; });
await host.listen("app-exit-requested", () => test.print("UNEXPECTED app-exit-requested"));
await host.invoke("set_document_dirty", { dirty: true });
test.closeWindow();
for (let i = 0; i < 60 && requests === 0; i++) await test.sleep(50);
if (requests !== 1) return "the close request did not reach the page";
await host.invoke("plugin:window|inner_size");
test.print("MARK close-held");
await host.invoke("permit_exit");
test.print("MARK destroying");
host.invoke("plugin:window|destroy").catch(() => {});
await test.sleep(5000);
return "still running after the window was destroyed";
