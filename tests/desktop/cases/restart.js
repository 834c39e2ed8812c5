// A restart passes the guard of a dirty document, and local storage survives it.
const host = window.__TQ_HOST__;
if (localStorage.getItem("probe.phase") !== "restarting") {
  localStorage.setItem("probe.phase", "restarting");
  localStorage.setItem("probe.kept", "yes");
  await host.listen("app-exit-requested", () => test.print("UNEXPECTED app-exit-requested"));
  await host.invoke("set_document_dirty", { dirty: true });
  host.invoke("plugin:process|restart").catch((e) => test.print("restart refused: " + e));
  await test.sleep(10000);
  return "no restart";
}
test.print("MARK restarted");
if (localStorage.getItem("probe.kept") !== "yes") return "local storage was lost across the restart";
localStorage.setItem("probe.phase", "done");
return "ok";
