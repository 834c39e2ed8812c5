// allow_app_exit ends the process with status 0 even while dirty.
const host = window.__TQ_HOST__;
await host.invoke("set_document_dirty", { dirty: true });
test.print("MARK asking");
host.invoke("allow_app_exit").catch(() => {});
await test.sleep(5000);
return "still running after allow_app_exit";
