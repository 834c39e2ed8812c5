// Destroying the last window ends the application even when the exit was
// not permitted: nothing would be left to answer a held-back request.
const host = window.__TQ_HOST__;
await host.invoke("set_document_dirty", { dirty: true });
test.print("MARK destroying");
host.invoke("plugin:window|destroy").catch(() => {});
await test.sleep(5000);
return "still running without a window";
