// Prints every app-open-path payload that arrives within two seconds.
const host = window.__TQ_HOST__;
await host.listen("app-open-path", (ev) => test.print("OPEN " + JSON.stringify(ev.payload)));
await test.sleep(2000);
return "ok";
