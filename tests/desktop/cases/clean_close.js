// Closing the window of a clean document ends the application at once.
const host = window.__TQ_HOST__;
await host.listen("app-exit-requested", () => test.print("UNEXPECTED app-exit-requested"));
await host.invoke("set_document_dirty", { dirty: true });
await host.invoke("set_document_dirty", { dirty: false });
test.print("MARK closing");
test.closeWindow();
await test.sleep(5000);
return "still running after closing a clean window";
