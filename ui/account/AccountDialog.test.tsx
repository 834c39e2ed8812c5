// @vitest-environment jsdom
// The account dialog as a user drives it: rendered in a DOM, over a real
// store that talks to the fake account service on loopback.
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { startAccountService, type FakeAccountService } from "../../tests/fakes/account-service.mjs";
import { ACCOUNT_ORIGIN } from "./accountOrigin";
import { AccountDialog } from "./AccountDialog";
import { makeInstallation, until, type Installation } from "./testInstallation";

const PASS = "correct horse battery";
let service: FakeAccountService;
let mounted: { root: Root; host: HTMLElement }[] = [];

beforeEach(async () => {
  service = await startAccountService();
});
afterEach(async () => {
  for (const m of mounted) {
    m.root.unmount();
    m.host.remove();
  }
  mounted = [];
  await service.close();
});

interface Shown {
  inst: Installation;
  closes: number;
  opened: string[];
  text(): string;
  button(label: string): HTMLButtonElement;
  input(label: string): HTMLInputElement;
  note(): string | null;
  click(label: string): void;
}

function show(inst: Installation = makeInstallation(service.origin)): Shown {
  const host = document.createElement("div");
  document.body.append(host);
  const root = createRoot(host);
  mounted.push({ root, host });
  const shown: Shown = {
    inst,
    closes: 0,
    opened: [],
    text: () => host.textContent ?? "",
    button(label) {
      const b = [...host.querySelectorAll("button")].find((x) => x.textContent === label || x.getAttribute("aria-label") === label);
      if (!b) throw new Error(`no button ${label} in: ${host.textContent}`);
      return b;
    },
    input(label) {
      const i = host.querySelector<HTMLInputElement>(`input[aria-label="${label}"]`);
      if (!i) throw new Error(`no field ${label}`);
      return i;
    },
    note: () => host.querySelector(".tq-account-note")?.textContent ?? null,
    click(label) {
      shown.button(label).click();
    },
  };
  root.render(
    <AccountDialog
      appName="TQ Orvane"
      syncs="your theme and color palette"
      staysLocal="Your boards never leave this computer."
      onClose={() => shown.closes++}
      openExternal={(url) => void shown.opened.push(url)}
      store={inst.store}
    />,
  );
  return shown;
}

function type(input: HTMLInputElement, value: string) {
  Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!.call(input, value);
  input.dispatchEvent(new Event("input", { bubbles: true }));
}

const has = (d: Shown, text: string) => until(() => d.text().includes(text));

async function signInThroughDialog(d: Shown) {
  await has(d, "Sign in with a passkey\u2026");
  d.click("Sign in with a passkey\u2026");
  await until(() => d.inst.store.getState().status === "signed-in" && d.inst.store.getState().vault !== undefined);
}

describe("account dialog", () => {
  it("signed out: signing in shows the waiting view, and Cancel returns without a note", async () => {
    const d = show();
    await has(d, "Sign in to Haldenor");
    expect(d.text()).toContain(
      "Optional and free. TQ Orvane works fully without an account. Signing in keeps your theme and color palette in step with your other computers. Your boards never leave this computer.",
    );
    expect(d.text()).toContain("You sign in with a passkey (Touch ID, Windows Hello, or your phone). There is no password.");
    d.inst.browser.rewrite = () => "drop";
    d.click("Sign in with a passkey\u2026");
    await has(d, "Finish signing in with your passkey in the browser window that just opened, then come back here.");
    d.click("Cancel");
    await has(d, "Sign in with a passkey\u2026");
    expect(d.note()).toBeNull();
    d.click("Not now");
    expect(d.closes).toBe(1);
  });

  it("sets up encrypted sync: length rule, mismatch, then on", async () => {
    const d = show();
    await signInThroughDialog(d);
    await has(d, "Signed in as Test User");
    expect(d.text()).toContain("Choose a sync passphrase. TQ Orvane encrypts your settings");
    const field = d.input("Sync passphrase");
    expect(document.activeElement).toBe(field);
    expect(field.type).toBe("password");
    expect(field.autocomplete).toBe("new-password");
    const submit = () => d.button("Turn on encrypted sync");
    type(field, "1234567");
    await until(() => submit().disabled);
    field.form!.requestSubmit();
    expect(d.note()).toBeNull();
    type(field, "12345678");
    type(d.input("Type the sync passphrase again"), "12345679");
    await until(() => !submit().disabled);
    submit().click();
    await until(() => d.note() === "The two passphrases don't match.");
    expect(service.requests.some((r) => r.method === "PUT" && r.path === "/api/vault")).toBe(false);

    type(field, PASS);
    type(d.input("Type the sync passphrase again"), PASS);
    await until(() => !submit().disabled);
    submit().click();
    await until(() => d.note() === "Encrypted sync is on.");
    await has(d, "Last synced ");
    expect(d.text()).toContain("TQ Orvane keeps your theme and color palette in step with your other computers, end-to-end encrypted.");
    expect(d.text()).not.toContain(PASS);
  });

  it("unlocks on a second computer: one character enables, a wrong passphrase keeps the field", async () => {
    const first = makeInstallation(service.origin);
    await first.store.signIn();
    await first.store.setupPassphrase(PASS);

    const d = show();
    await signInThroughDialog(d);
    await has(d, "Enter your sync passphrase to turn on encrypted sync on this computer.");
    expect(d.text()).toContain("Forgot it? Reset encrypted sync on your account page, then choose a new one.");
    const field = d.input("Sync passphrase");
    expect(field.autocomplete).toBe("current-password");
    expect(d.button("Unlock sync").disabled).toBe(true);
    type(field, "x");
    await until(() => !d.button("Unlock sync").disabled);
    d.click("Unlock sync");
    await until(() => d.note() === "That passphrase doesn't match. Try again.");
    expect(field.value).toBe("x");
    type(d.input("Sync passphrase"), PASS);
    await until(() => !d.button("Unlock sync").disabled);
    d.click("Unlock sync");
    await until(() => d.note() === "Encrypted sync is on.");
    await has(d, "Sync now");
  });

  it("Sync now offline and back", async () => {
    const inst = makeInstallation(service.origin);
    await inst.store.signIn();
    await inst.store.setupPassphrase(PASS);
    const d = show(inst);
    await has(d, "Sync now");
    service.setOffline(true);
    d.click("Sync now");
    await until(() => d.note() === "You're offline. Settings will sync when you're back online.");
    expect(d.text()).toContain("Offline. Changes will sync when you're back online.");
    service.setOffline(false);
    d.click("Sync now");
    await until(() => d.note() === "Settings are up to date.");
    expect(d.text()).toMatch(/Last synced .+\./);
  });

  it("Sync now or an unlock that drops the key shows why, never a success note", async () => {
    const undecryptable = "Your synced settings could not be decrypted. Enter your sync passphrase again.";
    const inst = makeInstallation(service.origin);
    await inst.store.signIn();
    await inst.store.setupPassphrase(PASS);
    const d = show(inst);
    await has(d, "Sync now");
    service.tamperSettings("user-1", "tq-orvane");
    d.click("Sync now");
    await until(() => d.note() === undecryptable && d.text().includes("Unlock sync"));

    // The unlock succeeds, but the sync after it finds the same settings and drops the key again.
    const reads = () => service.requests.filter((r) => r.method === "GET" && r.path === "/api/settings/tq-orvane").length;
    const before = reads();
    type(d.input("Sync passphrase"), PASS);
    await until(() => !d.button("Unlock sync").disabled);
    d.click("Unlock sync");
    await until(() => reads() > before && inst.store.getState().vault === "locked" && d.text().includes("Unlock sync"));
    expect(d.input("Sync passphrase").value).toBe("");
    expect(d.note()).toBe(undecryptable);
  });

  it("shows a message the store got while it was closed, and signs out", async () => {
    const inst = makeInstallation(service.origin);
    await inst.store.signIn();
    service.endSessions("user-1");
    inst.clockOffset = 3_600_000;
    await inst.store.syncNow().catch(() => {});
    const d = show(inst);
    await until(() => d.note() === "This app was signed out from your Haldenor account.");
    expect(d.text()).toContain("Sign in to Haldenor");

    await signInThroughDialog(d);
    await has(d, "Sign out");
    d.click("Manage account\u2026");
    expect(d.opened).toEqual([ACCOUNT_ORIGIN]);
    d.click("Sign out");
    await has(d, "Sign in to Haldenor");
    expect(d.note()).toBeNull();
  });

  it("closes on Escape, the close button and a press on the backdrop, never on a press inside", async () => {
    const d = show();
    await has(d, "Sign in to Haldenor");
    const panel = document.querySelector(".tq-account-panel")!;
    const backdrop = document.querySelector(".tq-account-backdrop")!;
    panel.dispatchEvent(new MouseEvent("mousedown", { bubbles: true }));
    backdrop.dispatchEvent(new MouseEvent("mouseup", { bubbles: true }));
    backdrop.dispatchEvent(new MouseEvent("click", { bubbles: true }));
    expect(d.closes).toBe(0);
    backdrop.dispatchEvent(new MouseEvent("mousedown", { bubbles: true }));
    expect(d.closes).toBe(1);
    d.click("Close");
    expect(d.closes).toBe(2);

    d.inst.browser.rewrite = () => "drop";
    d.click("Sign in with a passkey\u2026");
    await has(d, "Finish signing in");
    window.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape" }));
    expect(d.closes).toBe(3);
    // Shown again, the same store still waits for the browser.
    mounted.pop()!.root.unmount();
    const again = show(d.inst);
    await has(again, "Finish signing in");
    again.click("Cancel");
  });
});
