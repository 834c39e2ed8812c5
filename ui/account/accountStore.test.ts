// The account store end to end against the fake account service on loopback,
// with the host bindings played by the test (see testInstallation).
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { startAccountService, type FakeAccountService } from "../../tests/fakes/account-service.mjs";
import { base64UrlEncode } from "./base64url";
import { encryptText, VAULT_CHECK_TEXT } from "./crypto";
import { MSG } from "./messages";
import { APP_ID, makeInstallation, until, waitForState, type Installation } from "./testInstallation";

const PASS = "correct horse battery";
const META_KEY = "haldenor.account.tq-orvane";
const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));

let service: FakeAccountService;
beforeEach(async () => {
  service = await startAccountService();
});
afterEach(async () => {
  await service.close();
});

const countOf = (method: string, path: string) => service.requests.filter((r) => r.method === method && r.path === path).length;
const secretOf = (inst: Installation) => JSON.parse(inst.keychain.get(APP_ID) ?? "null");
const metaOf = (inst: Installation) => JSON.parse(inst.storage.getItem(META_KEY) ?? "null");

async function signedIn(inst: Installation = makeInstallation(service.origin)) {
  await inst.store.signIn();
  await inst.settle();
  return inst;
}

async function withVault(): Promise<Installation> {
  const a = await signedIn();
  await a.store.setupPassphrase(PASS);
  return a;
}

describe("start", () => {
  it.each([
    ["no stored secret", undefined],
    ["a stored secret that is not JSON", "{not json"],
    ["an empty secret", ""],
  ])("with %s stays signed out without a message or a request", async (_name, secret) => {
    const inst = makeInstallation(service.origin, { secret });
    await inst.store.syncNow();
    await sleep(50);
    expect(inst.store.getState()).toEqual({ status: "signed-out" });
    expect(service.requests).toEqual([]);
  });

  it("with a stored secret is signed in before any request, then syncs", async () => {
    const first = await withVault();
    const inst = makeInstallation(service.origin, { secret: first.keychain.get(APP_ID) });
    expect(inst.states[0]).toEqual({ status: "signed-out" });
    const s = await waitForState(inst, (s) => s.lastSync !== undefined);
    expect(inst.states[1]).toEqual({ status: "signed-in", displayName: "Test User", vault: "ready" });
    expect(s).toMatchObject({ status: "signed-in", vault: "ready", offline: false });
  });
});

describe("sign-in", () => {
  it("goes through the browser with a proof key and keeps the account in the keychain", async () => {
    const inst = makeInstallation(service.origin);
    const done = inst.store.signIn();
    await waitForState(inst, (s) => s.status === "signing-in");
    await done;
    const q = service.lastAuthorize!;
    expect(Object.keys(q)).toEqual(["app", "redirect_uri", "state", "code_challenge", "code_challenge_method", "device"]);
    expect(q).toMatchObject({ app: APP_ID, code_challenge_method: "S256", device: "Test laptop" });
    expect(q.redirect_uri).toMatch(/^http:\/\/127\.0\.0\.1:\d+\/callback$/);
    expect(q.state).toMatch(/^[A-Za-z0-9_-]{22}$/);
    // The listener is told the state, so that only this redirect ends it.
    expect(inst.listens).toEqual([{ state: q.state }]);
    const secret = secretOf(inst);
    expect(Object.keys(secret)).toEqual(["refreshToken", "displayName", "userId"]);
    expect(secret).toMatchObject({ displayName: "Test User", userId: "user-1" });
    // The first sync tells that the account has no vault yet.
    expect(inst.store.getState()).toEqual({ status: "signed-in", displayName: "Test User", vault: "setup", offline: false });
  });

  it("names the computer 'This computer' when the shell cannot", async () => {
    const inst = makeInstallation(service.origin);
    inst.deviceName = null;
    await signedIn(inst);
    expect(service.lastAuthorize!.device).toBe("This computer");
  });

  type Case = [string, (q: URLSearchParams, port: number) => Record<string, unknown> & { port: number }, string | undefined];
  const cases: Case[] = [
    ["another state with a code", (q, port) => ({ port, code: q.get("code"), state: "forged" }), MSG.mismatch],
    ["another state with an error", (_q, port) => ({ port, error: "Your account is locked", state: "forged" }), MSG.mismatch],
    ["an error without a state", (_q, port) => ({ port, error: "access_denied" }), MSG.mismatch],
    ["the right state and no code", (q, port) => ({ port, state: q.get("state") }), MSG.mismatch],
    ["the right state and an empty code", (q, port) => ({ port, state: q.get("state"), code: "" }), MSG.mismatch],
    ["the right state and an error", (q, port) => ({ port, state: q.get("state"), error: "server_error" }), "server_error"],
    ["the right state and access_denied", (q, port) => ({ port, state: q.get("state"), error: "access_denied" }), undefined],
    ["the listener's time-out", (_q, port) => ({ port, error: "timeout", timedOut: true }), "timeout"],
    ["a request's own error=timeout without a state", (_q, port) => ({ port, error: "timeout" }), MSG.mismatch],
  ];
  it.each(cases)("a redirect with %s fails without using the code", async (_name, rewrite, message) => {
    const inst = makeInstallation(service.origin);
    inst.browser.rewrite = (q, port) => rewrite(q, port) as never;
    const failure = await inst.store.signIn().then(
      () => null,
      (e: Error) => e.message,
    );
    expect(failure).toBe(message ?? MSG.cancelled);
    expect(countOf("POST", "/api/token")).toBe(0);
    expect(inst.store.getState()).toEqual(message ? { status: "signed-out", message } : { status: "signed-out" });
    expect(inst.keychain.size).toBe(0);
  });

  it("ignores another listener's payload, and a second sign-in while one waits", async () => {
    const inst = makeInstallation(service.origin);
    let held: { q: URLSearchParams; port: number } | null = null;
    inst.browser.rewrite = (q, port) => {
      held = { q: new URLSearchParams(q), port };
      return "drop";
    };
    const first = inst.store.signIn();
    await waitForState(inst, (s) => s.status === "signing-in");
    await inst.store.signIn();
    await until(() => held !== null);
    expect(inst.commands.filter((c) => c === "tq_account_listen")).toHaveLength(1);
    const { q, port } = held!;
    inst.emit({ port: port + 1000, code: "x", state: q.get("state")! });
    await sleep(20);
    expect(inst.store.getState().status).toBe("signing-in");
    inst.emit({ port, code: q.get("code")!, state: q.get("state")! });
    await first;
    expect(inst.store.getState().status).toBe("signed-in");
  });

  it("cancel returns to the previous state without a message", async () => {
    const inst = await withVault();
    const before = inst.store.getState();
    inst.browser.rewrite = () => "drop";
    const attempt = inst.store.signIn().catch((e: Error) => e.message);
    await waitForState(inst, (s) => s.status === "signing-in");
    inst.store.cancel();
    expect(await attempt).toBe(MSG.cancelled);
    expect(inst.store.getState()).toEqual(before);
  });

  it("a code is good for one exchange only", async () => {
    const inst = makeInstallation(service.origin);
    let code = "";
    inst.browser.rewrite = (q, port) => {
      code = q.get("code")!;
      return { port, code, state: q.get("state")! };
    };
    await signedIn(inst);
    const again = await fetch(service.origin + "/api/token", {
      method: "POST",
      headers: { "content-type": "application/json" },
      body: JSON.stringify({ grant_type: "authorization_code", code, code_verifier: "x".repeat(64), redirect_uri: service.lastAuthorize!.redirect_uri, app: APP_ID }),
    });
    expect(again.status).toBe(400);
  });

  // 200 answers of /api/token that are not a token answer, and the message each fails with.
  const user = { id: "user-1", displayName: "Test User" };
  const answer = { access_token: "at", refresh_token: "rt", expires_in: 3600, user };
  const { access_token: _a, ...noAccess } = answer;
  const { refresh_token: _r, ...noRefresh } = answer;
  const { user: _u, ...noUser } = answer;
  const { expires_in: _e, ...noLifetime } = answer;
  const failed = "Request failed (200)";
  const notTokenAnswers: [string, unknown, string | null, string][] = [
    ["a proxy's HTML login page", "<!doctype html><title>Sign in to the proxy</title><form></form>", "text/html", failed],
    ["JSON null", "null", null, failed],
    ["a JSON list", [answer], null, failed],
    ["an empty object", {}, null, failed],
    ["no access_token", noAccess, null, failed],
    ["no refresh_token", noRefresh, null, failed],
    ["no user", noUser, null, failed],
    ["no expires_in", noLifetime, null, failed],
    ["a user that is a text", { ...answer, user: "user-1" }, null, failed],
    ["a user without a display name", { ...answer, user: { id: "user-1" } }, null, failed],
    ["a user id that is a number", { ...answer, user: { ...user, id: 1 } }, null, failed],
    ["an access_token that is a number", { ...answer, access_token: 7 }, null, failed],
    ["an empty access_token", { ...answer, access_token: "" }, null, failed],
    ["an empty refresh_token", { ...answer, refresh_token: "" }, null, failed],
    ["an expires_in that is a text", { ...answer, expires_in: "3600" }, null, failed],
    // JSON reads 1e999 as Infinity: a token that would never expire.
    ["an expires_in of 1e999", JSON.stringify(answer).replace('"expires_in":3600', '"expires_in":1e999'), null, failed],
    ["an error text and no tokens", { error: "proxy_login_required" }, null, "proxy_login_required"],
  ];

  it.each(notTokenAnswers)("an exchange answered 200 with %s fails like a refused one", async (_name, body, contentType, message) => {
    const inst = makeInstallation(service.origin);
    service.failNext({ path: "/api/token", status: 200, body, contentType });
    await expect(inst.store.signIn()).rejects.toThrow(message);
    expect(inst.store.getState()).toEqual({ status: "signed-out", message });
    expect(inst.keychain.size).toBe(0);
  });

  it.each(notTokenAnswers)("a refresh answered 200 with %s fails and changes nothing", async (_name, body, contentType, message) => {
    const inst = await signedIn();
    const before = { state: inst.store.getState(), secret: inst.keychain.get(APP_ID) };
    inst.clockOffset = 3600_000;
    service.failNext({ path: "/api/token", status: 200, body, contentType });
    await expect(inst.store.syncNow()).rejects.toThrow(message);
    expect({ state: inst.store.getState(), secret: inst.keychain.get(APP_ID) }).toEqual(before);
  });

  it("signing in again as the same account keeps the sync key", async () => {
    const inst = await withVault();
    const key = secretOf(inst).vaultKey;
    await signedIn(inst);
    expect(secretOf(inst).vaultKey).toBe(key);
    expect(inst.store.getState().vault).toBe("ready");
  });
});

describe("vault", () => {
  it("setup refuses 7 characters before any request and creates the vault with 8", async () => {
    const a = await signedIn();
    const before = service.requests.length;
    await expect(a.store.setupPassphrase("1234567")).rejects.toThrow(MSG.tooShort);
    expect(service.requests.length).toBe(before);
    await a.store.setupPassphrase("12345678");
    const vault = service.vault("user-1")!;
    expect(vault.kdf).toEqual({ name: "PBKDF2-SHA256", iterations: 600000 });
    expect(vault.salt).toMatch(/^[A-Za-z0-9_-]{22}$/);
    const secret = secretOf(a);
    expect(Object.keys(secret)).toEqual(["refreshToken", "displayName", "userId", "vaultKey", "vaultId"]);
    expect(secret.vaultKey).toHaveLength(43);
    expect(secret.vaultId).toBe(vault.id);
    expect(a.store.getState()).toMatchObject({ vault: "ready", offline: false });
  });

  it("a second computer is locked, refuses a wrong passphrase, unlocks and takes the settings", async () => {
    const a = await withVault();
    a.storage.setItem("tqorvane.palette", "miami");
    a.store.notifyLocalChange();
    await a.store.syncNow();
    const remoteChangedAt = metaOf(a).localChangedAt;

    const b = await signedIn();
    expect(b.store.getState().vault).toBe("locked");
    await expect(b.store.setupPassphrase("another passphrase")).rejects.toThrow(MSG.vaultExists);
    expect(b.store.getState().vault).toBe("locked");
    await expect(b.store.unlock("Correct horse battery")).rejects.toThrow(MSG.wrongPassphrase);
    expect(secretOf(b).vaultKey).toBeUndefined();
    await b.store.unlock(PASS);
    expect(b.applied).toEqual([{ "tqorvane.palette": "miami" }]);
    expect(b.storage.getItem("tqorvane.palette")).toBe("miami");
    expect(metaOf(b).localChangedAt).toBe(remoteChangedAt);
    expect(secretOf(b).vaultKey).toBe(secretOf(a).vaultKey);
    expect(b.store.getState()).toMatchObject({ vault: "ready", offline: false });
  });

  it("unlock without a vault asks for a new passphrase", async () => {
    const a = await signedIn();
    await expect(a.store.unlock("anything")).rejects.toThrow(MSG.noVault);
    expect(a.store.getState().vault).toBe("setup");
  });

  it("a stored iteration count above the bound is refused at once", async () => {
    const a = await signedIn();
    const token = (await (await fetch(service.origin + "/api/token", {
      method: "POST",
      headers: { "content-type": "application/json" },
      body: JSON.stringify({ grant_type: "refresh_token", refresh_token: secretOf(a).refreshToken }),
    }).then((r) => r.json())) as { access_token: string }).access_token;
    // A hostile or broken service's vault, with the check sealed properly.
    const key = new Uint8Array(32);
    await fetch(service.origin + "/api/vault", {
      method: "PUT",
      headers: { authorization: "Bearer " + token, "content-type": "application/json" },
      body: JSON.stringify({ salt: base64UrlEncode(new Uint8Array(16)), kdf: { name: "PBKDF2-SHA256", iterations: 4294967295 }, check: await encryptText(key, VAULT_CHECK_TEXT, "check|user-1") }),
    });
    // The store's own refresh token was rotated above: it signs in again.
    const b = await signedIn();
    const started = Date.now();
    await expect(b.store.unlock(PASS)).rejects.toThrow(MSG.unsupportedVault);
    expect(Date.now() - started).toBeLessThan(5000);
  });
});

describe("sync between two computers", () => {
  async function pair() {
    const a = await withVault();
    const b = await signedIn();
    await b.store.unlock(PASS);
    return { a, b };
  }

  it("carries appearance and palette both ways, encrypted", async () => {
    const { a, b } = await pair();
    const puts = countOf("PUT", "/api/settings/tq-orvane");
    a.storage.setItem("tqorvane.palette", "matrix");
    a.store.notifyLocalChange();
    await until(() => countOf("PUT", "/api/settings/tq-orvane") > puts);
    await waitForState(a, (s) => s.lastSync === metaOf(a).lastSync);
    const envelope = service.settingsOf("user-1", APP_ID)!;
    expect(envelope).toMatchObject({ v: 1, vid: service.vault("user-1")!.id });
    expect(JSON.stringify(envelope)).not.toContain("matrix");

    await b.store.syncNow();
    expect(b.storage.getItem("tqorvane.palette")).toBe("matrix");
    expect(b.applied.at(-1)).toEqual({ "tqorvane.palette": "matrix" });

    await sleep(5);
    b.storage.setItem("tqorvane.appearance", "dark");
    b.store.notifyLocalChange();
    await b.store.syncNow();
    await a.store.syncNow();
    expect(a.storage.getItem("tqorvane.appearance")).toBe("dark");
    expect(a.applied.at(-1)).toEqual({ "tqorvane.appearance": "dark", "tqorvane.palette": "matrix" });
    expect(a.store.getState()).toMatchObject({ status: "signed-in", vault: "ready", offline: false, lastSync: metaOf(a).lastSync });
  });

  it("an older remote version is overwritten by local settings; equal settings only stamp the sync", async () => {
    const { a, b } = await pair();
    a.storage.setItem("tqorvane.palette", "warm");
    a.store.notifyLocalChange();
    await a.store.syncNow();
    await sleep(5);
    b.storage.setItem("tqorvane.palette", "windows");
    b.store.notifyLocalChange();
    await b.store.syncNow();
    expect(b.storage.getItem("tqorvane.palette")).toBe("windows");
    await a.store.syncNow();
    expect(a.storage.getItem("tqorvane.palette")).toBe("windows");

    const puts = countOf("PUT", "/api/settings/tq-orvane");
    const changedAt = metaOf(a).localChangedAt;
    await sleep(5);
    await a.store.syncNow();
    expect(countOf("PUT", "/api/settings/tq-orvane")).toBe(puts);
    expect(metaOf(a).localChangedAt).toBe(changedAt);
  });

  it("writes only the synchronised keys with text values", async () => {
    const { a, b } = await pair();
    const key = Uint8Array.from(atob(secretOf(a).vaultKey.replace(/-/g, "+").replace(/_/g, "/") + "="), (c) => c.charCodeAt(0));
    const sealed = await encryptText(key, JSON.stringify({ prefs: { "tqorvane.palette": 7, "tqorvane.zoom": "9", "tqorvane.appearance": "light" }, changedAt: Date.now() + 60_000 }), "user-1|tq-orvane");
    const token = (await (await fetch(service.origin + "/api/token", {
      method: "POST",
      headers: { "content-type": "application/json" },
      body: JSON.stringify({ grant_type: "refresh_token", refresh_token: secretOf(a).refreshToken }),
    })).json()) as { access_token: string };
    await fetch(service.origin + "/api/settings/tq-orvane", {
      method: "PUT",
      headers: { authorization: "Bearer " + token.access_token, "content-type": "application/json" },
      body: JSON.stringify({ data: { v: 1, vid: secretOf(a).vaultId, ...sealed } }),
    });
    await b.store.syncNow();
    expect(b.storage.getItem("tqorvane.appearance")).toBe("light");
    expect(b.storage.getItem("tqorvane.palette")).toBeNull();
    expect(b.storage.getItem("tqorvane.zoom")).toBeNull();
  });

  it("several local changes make one sync 1.5 s after the last; signed out they only stamp the time", async () => {
    const { a } = await pair();
    const puts = () => service.requests.filter((r) => r.method === "PUT" && r.path === "/api/settings/tq-orvane");
    const before = puts().length;
    let lastChange = 0;
    for (const palette of ["warm", "windows", "mac", "pineapple", "miami"]) {
      a.storage.setItem("tqorvane.palette", palette);
      a.store.notifyLocalChange();
      lastChange = Date.now();
      await sleep(300);
    }
    await until(() => puts().length > before);
    await sleep(600);
    expect(puts().length).toBe(before + 1);
    expect(puts()[before].at - lastChange).toBeGreaterThanOrEqual(1500);

    await a.store.signOut();
    const stamped = metaOf(a).localChangedAt;
    await sleep(5);
    a.store.notifyLocalChange();
    expect(metaOf(a).localChangedAt).toBeGreaterThan(stamped);
    await sleep(1700);
    expect(puts().length).toBe(before + 1);
  });

  it("a vault reset drops the key: choose a new passphrase here, enter it again there", async () => {
    const { a, b } = await pair();
    service.resetVault("user-1");
    await expect(a.store.syncNow()).rejects.toThrow(MSG.resetChooseNew);
    expect(a.store.getState()).toMatchObject({ vault: "setup", message: MSG.resetChooseNew });
    expect(secretOf(a).vaultKey).toBeUndefined();
    await a.store.setupPassphrase("a new passphrase");
    expect(a.store.getState().message).toBeUndefined();

    await expect(b.store.syncNow()).rejects.toThrow(MSG.vaultReset);
    expect(b.store.getState()).toMatchObject({ vault: "locked", message: MSG.vaultReset });
    expect(secretOf(b).vaultKey).toBeUndefined();
    await b.store.unlock("a new passphrase");
    expect(b.store.getState()).toMatchObject({ vault: "ready" });
  });
});

describe("settings the key cannot open", () => {
  it("changed on the service: the key is dropped and the sync fails with the message shown", async () => {
    const a = await withVault();
    service.tamperSettings("user-1", APP_ID);
    await expect(a.store.syncNow()).rejects.toThrow(MSG.undecryptable);
    expect(a.store.getState()).toMatchObject({ status: "signed-in", vault: "locked", message: MSG.undecryptable });
    expect(secretOf(a).vaultKey).toBeUndefined();
    // Unlocking again finds the same settings: the key is dropped once more, and unlock itself succeeds.
    await a.store.unlock(PASS);
    expect(a.store.getState()).toMatchObject({ vault: "locked", message: MSG.undecryptable });
  });
});

describe("answers of 200 that cannot be read", () => {
  const bodies: [string, string, string][] = [
    ["JSON cut short", '{"data": {"v": 1, "vid": "v_', "application/json"],
    ["a proxy's HTML page", "<!doctype html><title>Sign in to the proxy</title>", "text/html"],
    ["an empty body", "", "application/json"],
    ["JSON that is no object", "[]", "application/json"],
  ];
  const exactly = (message: string) => new RegExp("^" + message.replace(/[()]/g, "\\$&") + "$");

  it.each(bodies)("settings answered with %s fail the sync as a refused request, keeping the key", async (_name, body, contentType) => {
    const a = await withVault();
    const secret = a.keychain.get(APP_ID);
    service.failNext({ method: "GET", path: "/api/settings/", status: 200, body, contentType });
    await expect(a.store.syncNow()).rejects.toThrow(exactly("Sync failed (200)"));
    expect(a.keychain.get(APP_ID)).toBe(secret);
    expect(a.store.getState()).toMatchObject({ status: "signed-in", vault: "ready" });
    expect(a.store.getState().message).toBeUndefined();
  });

  it.each(bodies)("the vault answered with %s fails an unlock as a refused request", async (_name, body, contentType) => {
    await withVault();
    const b = await signedIn();
    service.failNext({ method: "GET", path: "/api/vault", status: 200, body, contentType });
    await expect(b.store.unlock(PASS)).rejects.toThrow(exactly("Sync failed (200)"));
    expect(secretOf(b).vaultKey).toBeUndefined();
  });

  it.each(bodies)("a vault creation answered with %s fails as a refused one", async (_name, body, contentType) => {
    const a = await signedIn();
    service.failNext({ method: "PUT", path: "/api/vault", status: 200, body, contentType });
    await expect(a.store.setupPassphrase(PASS)).rejects.toThrow(exactly("Setup failed (200)"));
    expect(secretOf(a).vaultKey).toBeUndefined();
  });
});

describe("tokens", () => {
  it("uses a token with 61 s left, refreshes with 59 s left, once for three callers, rotating the refresh token", async () => {
    // A clock that stands still, so that the token's time left is exact however slow the machine.
    const a = makeInstallation(service.origin);
    a.frozenAt = Date.now();
    await a.store.signIn();
    await a.store.setupPassphrase(PASS);
    const tokens = () => countOf("POST", "/api/token");
    const start = tokens();
    a.clockOffset = 3600_000 - 61_000;
    await a.store.syncNow();
    expect(tokens()).toBe(start);

    const oldRefresh = secretOf(a).refreshToken;
    a.clockOffset = 3600_000 - 59_000;
    service.delay("/api/token", 150);
    await Promise.all([a.store.syncNow(), a.store.syncNow(), a.store.syncNow()]);
    expect(tokens()).toBe(start + 1);
    expect(secretOf(a).refreshToken).not.toBe(oldRefresh);
    // The session is still alive: the rotated token was never presented twice.
    expect(service.liveSessions("user-1")).toBe(1);
  });

  it("a refresh refused with 400 signs out; one that fails with 500 changes nothing", async () => {
    const a = await withVault();
    a.clockOffset = 3600_000;
    service.failNext({ path: "/api/token", status: 500, body: { error: "busy" } });
    await expect(a.store.syncNow()).rejects.toThrow("busy");
    expect(a.store.getState()).toMatchObject({ status: "signed-in", vault: "ready" });
    expect(a.keychain.has(APP_ID)).toBe(true);

    service.endSessions("user-1");
    await expect(a.store.syncNow()).rejects.toThrow(MSG.signedOutRemotely);
    expect(a.store.getState()).toEqual({ status: "signed-out", message: MSG.signedOutRemotely });
    expect(a.keychain.has(APP_ID)).toBe(false);
  });

  it("a 401 on the settings refreshes the token and asks once more", async () => {
    const a = await withVault();
    const start = countOf("POST", "/api/token");
    service.failNext({ method: "GET", path: "/api/settings/", status: 401 });
    await a.store.syncNow();
    expect(countOf("POST", "/api/token")).toBe(start + 1);
    expect(a.store.getState()).toMatchObject({ vault: "ready", offline: false });
  });

  it("a refresh that answers after sign-out does not store the account again", async () => {
    const a = await withVault();
    a.clockOffset = 3600_000;
    service.delay("/api/token", 300);
    service.delay("/api/logout", 1000);
    const sync = a.store.syncNow().catch((e: Error) => e.message);
    await sleep(50);
    await a.store.signOut();
    expect(await sync).toBe(MSG.signedOut);
    expect(a.keychain.has(APP_ID)).toBe(false);
    expect(a.store.getState()).toEqual({ status: "signed-out" });
  });
});

describe("offline and sign-out", () => {
  it("a sync without the service sets offline; the next completed sync clears it", async () => {
    const a = await withVault();
    service.setOffline(true);
    await expect(a.store.syncNow()).rejects.toThrow("Offline");
    expect(a.store.getState()).toMatchObject({ status: "signed-in", offline: true });
    service.setOffline(false);
    await a.store.syncNow();
    expect(a.store.getState()).toMatchObject({ status: "signed-in", offline: false });
  });

  it("sign-out forgets the account here, ends the session there and keeps the bookkeeping", async () => {
    const a = await withVault();
    await a.store.syncNow();
    const meta = metaOf(a);
    await a.store.signOut();
    expect(a.store.getState()).toEqual({ status: "signed-out" });
    expect(a.keychain.has(APP_ID)).toBe(false);
    expect(metaOf(a)).toEqual(meta);
    await until(() => countOf("POST", "/api/logout") === 1);
    const logout = service.requests.find((r) => r.path === "/api/logout")!;
    expect(logout.authorization).toMatch(/^Bearer \S+$/);
    expect(service.liveSessions("user-1")).toBe(0);
  });

  it("sign-out without a cached access token sends nothing", async () => {
    const first = await withVault();
    service.setOffline(true);
    const b = makeInstallation(service.origin, { secret: first.keychain.get(APP_ID) });
    await waitForState(b, (s) => s.offline === true);
    service.setOffline(false);
    const before = service.requests.length;
    await b.store.signOut();
    await sleep(100);
    expect(service.requests.length).toBe(before);
  });
});
