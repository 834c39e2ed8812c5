// Waits for the paths that a second launch forwards.
const host = window.__TQ_HOST__;
let count = 0;
await host.listen("app-open-path", (ev) => {
  count++;
  test.print("OPEN " + JSON.stringify(ev.payload));
});
test.print("MARK ready");
for (let i = 0; i < 300 && count === 0; i++) await test.sleep(50);
await test.sleep(600);
return count === 1 ? "ok" : "forwarded paths arrived " + count + " times";
