// The account dialog on one computer, as a user drives it: a sign-in left
// waiting in the browser (closed and reopened, then cancelled), one refused in
// the browser, one that completes through the loopback listener while other
// local programs hold connections to it and send it callbacks; a sync
// passphrase chosen; the account page; offline and back; a vault reset seen
// after a local change; signing out and in again, a wrong passphrase, the
// right one; settings answers that cannot be read and settings changed on the
// service; signing out at the end.
await ready();

await openDialog();
check(title() === "Sign in to Haldenor", "title " + title());
await expectView(SIGNED_OUT);

// The browser window is left alone: the dialog waits, also when closed and reopened.
await step("browser-idle");
await press("Sign in with a passkey\u2026");
await expectView(SIGNING_IN);
await step("browser-opened");
await keys("Escape", () => !panel());
await openDialog();
await expectView(SIGNING_IN);
await press("Cancel");
await expectView(SIGNED_OUT, "");

// The service refuses the sign-in in the browser: back to the start, with no note.
await step("browser-deny");
await press("Sign in with a passkey\u2026");
await step("browser-finished");
await expectView(SIGNED_OUT, "");

// The sign-in completes, though the browser comes back late and other local
// programs talk to the listener first: a new account has no vault yet.
await step("browser-idle");
await press("Sign in with a passkey\u2026");
await step("browser-late");
await expectView(SETUP, "", 60000);
check(title() === "Signed in as Test User", "title " + title());
check(document.activeElement === field("Sync passphrase"), "the passphrase field has no focus");
await typeInto("Sync passphrase", "seven c");
check(button("Turn on encrypted sync").disabled, "submit enabled with 7 characters");
await typeInto("Sync passphrase", "h");
await until(() => !button("Turn on encrypted sync").disabled, "submit enabled with 8 characters");
await typeInto("Type the sync passphrase again", "seven cx");
await keys("Return", () => note() === "The two passphrases don't match.");
await clearField("Type the sync passphrase again");
await typeInto("Type the sync passphrase again", "seven ch");
await press("Turn on encrypted sync");
await expectView(SIGNED_IN, "Encrypted sync is on.", 60000);
await until(() => statusLine().startsWith("Last synced "), () => "the status line " + statusLine());
await step("keyring-ready");

await press("Manage account\u2026");
await step("browser-account-page");

// Offline and back.
await step("offline");
await press("Sync now");
await expectView(SIGNED_IN, "You're offline. Settings will sync when you're back online.");
check(statusLine() === "Offline. Changes will sync when you're back online.", "offline status " + statusLine());
await step("online");
await press("Sync now");
await expectView(SIGNED_IN, "Settings are up to date.");
check(statusLine().startsWith("Last synced "), "status after coming back " + statusLine());

// The vault is reset on the account page; the next local change finds out.
await closeDialog();
await step("reset-vault");
const before = Date.now();
await chooseLook("Dark", "Miami");
await until(() => syncMeta().localChangedAt > before, "the change to be noted");
await openDialog();
await expectView(SETUP, "Encrypted sync was reset. Choose a new sync passphrase.", 30000);
await typeInto("Sync passphrase", "second passphrase");
await typeInto("Type the sync passphrase again", "second passphrase");
await keys("Return", () => note() === "Encrypted sync is on.");
await expectView(SIGNED_IN, "Encrypted sync is on.", 60000);
await step("vault-again");

// Signing out forgets the account here; signing in again finds the vault locked.
await press("Sign out");
await expectView(SIGNED_OUT, "");
await step("signed-out");
await press("Sign in with a passkey\u2026");
await expectView(LOCKED, "", 60000);
check(button("Unlock sync").disabled, "unlock enabled with an empty field");
await typeInto("Sync passphrase", "seven ch");
await keys("Return", () => note() === "That passphrase doesn't match. Try again.");
check(field("Sync passphrase").value === "seven ch", "the wrong passphrase was emptied");
await clearField("Sync passphrase");
await typeInto("Sync passphrase", "second passphrase");
await press("Unlock sync");
await expectView(SIGNED_IN, "Encrypted sync is on.", 60000);
check(field("Sync passphrase") === null, "the passphrase field is still shown");
await step("unlocked");

// Settings answers that cannot be read (UNREADABLE, from the driver) fail
// "Sync now" as a refused request does; the next one syncs again.
for (const [i, name] of UNREADABLE.entries()) {
  await step("unreadable-" + i);
  await press("Sync now");
  await expectView(SIGNED_IN, "Sync failed (200)");
  await press("Sync now");
  await expectView(SIGNED_IN, "Settings are up to date.", 30000);
}

// The stored settings are changed on the service: "Sync now" drops the key
// and says why. Unlocking again finds the same settings, and says so again.
const undecryptable = "Your synced settings could not be decrypted. Enter your sync passphrase again.";
await step("tamper");
await press("Sync now");
await expectView(LOCKED, undecryptable);
await typeInto("Sync passphrase", "second passphrase");
await press("Unlock sync");
// The field is emptied when the unlock and the sync after it have ended.
await until(() => field("Sync passphrase")?.value === "" && button("Unlock sync"), () => "the unlock to end, " + describe(), 60000);
await expectView(LOCKED, undecryptable);
await step("key-dropped");

await press("Sign out");
await expectView(SIGNED_OUT, "");
return "ok";
