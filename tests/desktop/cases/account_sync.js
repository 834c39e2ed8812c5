// The appearance and palette following the user between two computers, one
// application run at a time (ROLE): the first computer signs in, chooses the
// sync passphrase and a dark Matrix look; the second signs in, unlocks with the
// same passphrase, takes that look and chooses a light Miami one; the first,
// started again, finds its account in the keyring and takes the second's look.
const PASSPHRASE = "plum river lantern";
const activeLook = () => JSON.stringify([document.querySelector(".appearance-btn.is-active")?.textContent, $(".palette-picker-label")?.textContent]);
await ready();

if (ROLE === "first" || ROLE === "second") {
  check(looks() === JSON.stringify(["system", "velmora"]), "a new computer starts with " + looks());
  await openDialog();
  await press("Sign in with a passkey\u2026");
  if (ROLE === "first") {
    await expectView(SETUP, "", 60000);
    await typeInto("Sync passphrase", PASSPHRASE);
    await typeInto("Type the sync passphrase again", PASSPHRASE);
    await press("Turn on encrypted sync");
  } else {
    await expectView(LOCKED, "", 60000);
    await typeInto("Sync passphrase", PASSPHRASE);
    await keys("Return", () => note() === "Encrypted sync is on.");
  }
  await expectView(SIGNED_IN, "Encrypted sync is on.", 60000);
  await closeDialog();
  if (ROLE === "second") {
    await until(() => looks() === JSON.stringify(["dark", "matrix"]), () => "the first computer's look, is " + looks());
    await until(() => activeLook() === JSON.stringify(["Dark", "Matrix"]), () => "the title bar to show it, shows " + activeLook());
    check(localStorage.getItem("tqorvane.appearance") === "dark" && localStorage.getItem("tqorvane.palette") === "matrix",
          "the taken look was not stored");
    // The frame's own update of the taken look is synced once more; let that sync end first.
    await test.sleep(2500);
  }
  const before = Date.now();
  if (ROLE === "first") await chooseLook("Dark", "Matrix");
  else await chooseLook("Light", "Miami");
  await pushed(before);
  await step("pushed");
} else {
  // Started again: the stored account syncs at once and the other computer's look arrives.
  await until(() => looks() === JSON.stringify(["light", "miami"]), () => "the second computer's look, is " + looks());
  await until(() => activeLook() === JSON.stringify(["Light", "Miami"]), () => "the title bar to show it, shows " + activeLook());
  await openDialog();
  await expectView(SIGNED_IN);
  check(title() === "Signed in as Test User", "title " + title());
  await until(() => statusLine().startsWith("Last synced "), () => "the status line " + statusLine());
}
return "ok";
