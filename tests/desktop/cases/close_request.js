// A page that listens to the close request holds the close and ends the
// window itself.
await test.blankPage();
const host = window.__TQ_HOST__;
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
