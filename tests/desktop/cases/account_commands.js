// The account commands in the real window: the sign-in listener hands the
// redirect's query to the page as an event (only the one with the sign-in's
// state, when it was given one), the secrets round-trip through the
// session's keyring, and the computer's name is a text.

const events = [];
await host.listen("tq-account-callback", (ev) => events.push(ev.payload));
const port = await host.invoke("tq_account_listen");
expect(Number.isInteger(port) && port > 0 && port < 65536, "port " + port);
const other = await host.invoke("tq_account_listen");
expect(other !== port, "two listeners share port " + port);

// The browser's redirect: an opaque answer, since the listener sends no CORS headers.
await fetch(`http://127.0.0.1:${port}/callback?code=c%2B1&state=s+t&extra=x`, { mode: "no-cors" });
for (let i = 0; i < 50 && events.length === 0; i++) await test.sleep(100);
expect(events.length === 1, "events " + JSON.stringify(events));
expect(JSON.stringify(events[0]) === JSON.stringify({ code: "c+1", port, state: "s t" }), "payload " + JSON.stringify(events[0]));

// Given the sign-in's state, the listener answers and ignores every other callback.
const awaiting = await host.invoke("tq_account_listen", { state: "s-1" });
for (const forged of ["?code=x&state=other", "?code=x", "?error=timeout"]) {
  await fetch(`http://127.0.0.1:${awaiting}/callback${forged}`, { mode: "no-cors" }).catch((e) => expect(false, forged + ": " + e));
}
await fetch(`http://127.0.0.1:${awaiting}/callback?code=c2&state=s-1`, { mode: "no-cors" }).catch((e) => expect(false, "the redirect: " + e));
for (let i = 0; i < 50 && events.length < 2; i++) await test.sleep(100);
expect(events.length === 2, "events " + JSON.stringify(events));
expect(JSON.stringify(events[1]) === JSON.stringify({ code: "c2", port: awaiting, state: "s-1" }), "payload " + JSON.stringify(events[1]));

const name = await host.invoke("tq_account_device_name");
expect(typeof name === "string" && name.length > 0 && name.length <= 80, "device name " + JSON.stringify(name));

expect((await host.invoke("tq_account_get_secret", { appId: "tq-orvane" })) === null, "no secret at first");
expect((await host.invoke("tq_account_set_secret", { appId: "tq-orvane", value: "s3cret ✓" })) === null, "set answers null");
expect((await host.invoke("tq_account_get_secret", { appId: "tq-orvane" })) === "s3cret ✓", "secret read back");
expect((await host.invoke("tq_account_delete_secret", { appId: "tq-orvane" })) === null, "delete answers null");
expect((await host.invoke("tq_account_get_secret", { appId: "tq-orvane" })) === null, "secret gone");
let refused = null;
try { await host.invoke("tq_account_set_secret", { appId: "tq-orvane", value: "x".repeat(4097) }); } catch (e) { refused = e; }
expect(refused === "too large", "4,097 bytes: " + refused);

return verdict();
