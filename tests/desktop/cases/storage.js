// First run stores a value and quits; the second run finds it.
const host = window.__TQ_HOST__;
if (localStorage.getItem("probe.stored") === "yes") {
  test.print("MARK found");
  return "ok";
}
localStorage.setItem("probe.stored", "yes");
test.print("MARK stored");
host.invoke("allow_app_exit").catch(() => {});
await test.sleep(5000);
return "still running after allow_app_exit";
