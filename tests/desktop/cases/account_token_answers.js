// Sign-ins whose code exchange is answered 200 with a body that is no token
// answer (CASES, from the driver: a proxy's login page, JSON without a token
// or the user, fields of the wrong type): each fails back to the signed-out
// view with the note of a refused exchange, and keeps nothing. A sign-in
// answered as the service answers then completes.
await ready();
await openDialog();
await expectView(SIGNED_OUT);
for (const [i, { name, note: want }] of CASES.entries()) {
  await step("answer-" + i);
  await press("Sign in with a passkey\u2026");
  await expectView(SIGNED_OUT, want, 60000);
  check(title() === "Sign in to Haldenor", `${name}: title ${title()}`);
}
await step("answered");
await press("Sign in with a passkey\u2026");
await expectView(SETUP, "", 60000);
check(title() === "Signed in as Test User", "title " + title());
await press("Sign out");
await expectView(SIGNED_OUT, "");
return "ok";
