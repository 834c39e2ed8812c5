// Helpers put in front of the account cases (after their constants, among
// them ACKS, the folder where the test answers the page's steps): waiting for
// the frame, the account dialog as a user sees and drives it, real typing,
// the title bar's appearance and palette controls, and steps that the test
// carries out outside the page (the fake service's controls, the keyring).
const root = document.documentElement;

/** The first run's tips stay closed: marks them seen and loads the page again (the script runs again there). */
async function ready() {
  if (localStorage.getItem("tqorvane.tips.seen") !== "1") {
    localStorage.setItem("tqorvane.tips.seen", "1");
    location.reload();
    await new Promise(() => {});
  }
  await until(() => $(".status-copy") !== null, "the frame");
  await test.untilListening("app-menu");
}

/** Carried out by the test outside the page; waits for its answer. */
async function step(name) {
  test.print("MARK " + name);
  const path = ACKS + "/" + name;
  await until(async () => (await host.invoke("read_file_if_exists", { path })) !== null, "the test's answer to " + name, 60000);
  await host.invoke("remove_file_quiet", { path });
}

// ---- The account dialog ------------------------------------------------------

const panel = () => $(".tq-account-panel");
const title = () => $("#tq-account-title")?.textContent ?? "";
const note = () => $(".tq-account-note")?.textContent ?? "";
const statusLine = () => panel()?.querySelector("p.tq-account-meta")?.textContent ?? "";
const buttons = () => [...(panel()?.querySelectorAll("button") ?? [])];
const button = (label) => buttons().find((b) => b.textContent === label);
const field = (label) => panel()?.querySelector(`input[aria-label="${label}"]`) ?? null;
const describe = () => JSON.stringify({ title: title(), buttons: buttons().map((b) => b.textContent), note: note(), status: statusLine() });

async function openDialog() {
  check(await test.chooseMenu("Help", "Haldenor Account\u2026"), "no Help > Haldenor Account\u2026");
  await until(panel, "the account dialog");
}
async function closeDialog() {
  button("\u00d7").click();
  await until(() => !panel(), "the account dialog to close");
}
/** Waits until the dialog shows `label` enabled, then presses it. */
async function press(label) {
  await until(() => button(label) && !button(label).disabled, () => `"${label}" enabled in ${describe()}`);
  button(label).click();
}
/** Waits until the dialog shows this view: its buttons, and its note when given. */
async function expectView(labels, wantNote, ms = 30000) {
  const same = () => JSON.stringify(buttons().map((b) => b.textContent)) === JSON.stringify([...labels, "\u00d7"]);
  await until(() => same() && (wantNote === undefined || note() === wantNote), () => `view ${JSON.stringify(labels)} with note ${JSON.stringify(wantNote)}, is ${describe()}`, ms);
}
const SIGNED_OUT = ["Sign in with a passkey\u2026", "Not now"];
const SIGNING_IN = ["Cancel"];
const SIGNED_IN = ["Sync now", "Manage account\u2026", "Sign out"];
const SETUP = ["Turn on encrypted sync", "Manage account\u2026", "Sign out"];
const LOCKED = ["Unlock sync", "Manage account\u2026", "Sign out"];

/** Real key presses through the X server into the focused element; waits until `done` holds. */
async function keys(names, done) {
  test.print("KEYS " + names);
  await until(done, () => "the keys " + names);
}
/** Types `text` with real key presses into a field of the dialog. */
async function typeInto(label, text) {
  const input = field(label);
  check(input, "no field " + label + " in " + describe());
  input.focus();
  const want = input.value + text;
  test.print("TYPE " + text);
  await until(() => field(label)?.value === want, () => `${label} to read ${want.length} characters, has ${field(label)?.value.length}`);
}
/** Empties a field with real key presses (select all, delete). */
async function clearField(label) {
  field(label).focus();
  await keys("ctrl+a BackSpace", () => field(label)?.value === "");
}

// ---- Appearance and palette in the title bar -----------------------------------

const looks = () => JSON.stringify([root.dataset.appearance, root.dataset.palette]);
async function chooseLook(appearance, palette) {
  [...document.querySelectorAll(".appearance-btn")].find((b) => b.textContent === appearance).click();
  $(".palette-picker-btn").click();
  await until(() => $(".palette-option"), "the palette list");
  [...document.querySelectorAll(".palette-option")].find((b) => b.textContent === palette).click();
  await until(() => root.dataset.palette === palette.toLowerCase(), "the palette " + palette);
}
const syncMeta = () => JSON.parse(localStorage.getItem("haldenor.account.tq-orvane") ?? "{}");
/** Waits for the sync that follows local changes: the last sync comes after the last change. */
async function pushed(after) {
  await until(() => {
    const m = syncMeta();
    return m.localChangedAt > after && m.lastSync >= m.localChangedAt;
  }, () => "the sync after the change, meta " + JSON.stringify(syncMeta()));
}
