// A dirty page whose web process dies is reloaded, and its window still closes.
const host = window.__TQ_HOST__;
if (localStorage.getItem("page-lost") === null) {
  localStorage.setItem("page-lost", "1");
  await host.listen("hostkit://close-requested", () => test.print("UNEXPECTED close held by the lost page"));
  await host.invoke("set_document_dirty", { dirty: true });
  test.print("MARK dirty");
  await test.sleep(30000);
  return "the page was not lost";
}
test.print("MARK reloaded");
test.closeWindow();
await test.sleep(5000);
return "the window stayed open after its page was lost";
