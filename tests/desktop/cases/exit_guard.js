// A dirty document holds back closing and exiting until the page permits it.
await test.blankPage();
const host = window.__TQ_HOST__;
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
if (!(await waitHeld(1))) return "closing the window was not held back";
await host.invoke("plugin:window|inner_size");
test.print("MARK held-close");
await host.invoke("plugin:process|exit", { code: 3 });
if (!(await waitHeld(2))) return "the exit request with a code was not held back";
test.print("MARK held-exit-code");
await host.invoke("permit_exit");
test.print("MARK permitted");
test.closeWindow();
await test.sleep(5000);
return "the window stayed open after permit_exit";
