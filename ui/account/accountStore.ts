// The account store: the one owner of the optional Haldenor account. It signs
// in through the system browser with a proof key and the shell's loopback
// listener, keeps the account's secret in the keychain through the shell,
// keeps access tokens fresh (one refresh at a time for all callers), sets up
// and unlocks the account's vault, and synchronises the configured stored
// settings end to end encrypted. Nothing here logs or publishes a token, a
// key or a passphrase.

import { ACCOUNT_ORIGIN } from "./accountOrigin";
import { base64UrlDecode, base64UrlEncode } from "./base64url";
import {
  decryptText,
  deriveVaultKey,
  encryptText,
  MAX_VAULT_ITERATIONS,
  randomToken,
  sha256Base64Url,
  VAULT_CHECK_TEXT,
  VAULT_ITERATIONS,
  type SealedText,
} from "./crypto";
import { AccountMessageError, failureMessage, HttpStatusError, OfflineError } from "./errors";
import { MSG, setupFailed, syncFailed } from "./messages";
import { authorized, readAnswer, ServiceRequests, type SyncedSettings, type TokenAnswer } from "./serviceRequests";
import { codeOfCallback, waitForCallback } from "./signInCallback";
import { collectPrefs, readSyncMeta, writeSyncMeta } from "./syncMeta";
import type { AccountConfig, AccountDeps, AccountSecret, AccountState, SyncMeta, VaultState } from "./types";

/** An access token is renewed when less than this is left of it. */
const TOKEN_MARGIN_MS = 60_000;
/** Local changes within this time of each other give one sync. */
const PUSH_DELAY_MS = 1_500;

/** A secret with its fields in their stored order, absent ones left out. */
function orderedSecret(s: AccountSecret): AccountSecret {
  const out: AccountSecret = { refreshToken: s.refreshToken, displayName: s.displayName, userId: s.userId };
  if (s.vaultKey !== undefined) out.vaultKey = s.vaultKey;
  if (s.vaultId !== undefined) out.vaultId = s.vaultId;
  return out;
}

function parseSecret(text: string): AccountSecret | null {
  const v = JSON.parse(text) as unknown;
  if (!v || typeof v !== "object" || typeof (v as AccountSecret).refreshToken !== "string") return null;
  return v as AccountSecret;
}

/** A state without its undefined fields. */
function clean(state: AccountState): AccountState {
  const out = { ...state } as Record<string, unknown>;
  for (const k of Object.keys(out)) if (out[k] === undefined) delete out[k];
  return out as unknown as AccountState;
}

const sameJson = (a: unknown, b: unknown) => JSON.stringify(a) === JSON.stringify(b);

export class AccountStore {
  private state: AccountState = { status: "signed-out" };
  private subscribers: { fn: (s: AccountState) => void }[] = [];
  private config: AccountConfig | null = null;
  private deps: AccountDeps | null = null;
  private requests: ServiceRequests | null = null;
  private ready: Promise<void> | null = null;
  private secret: AccountSecret | null = null;
  private access: { token: string; expiry: number } | null = null;
  private refreshing: Promise<string> | null = null;
  private applying = false;
  private pushTimer: ReturnType<typeof setTimeout> | null = null;
  private cancelWait: (() => void) | null = null;
  // Counts the secrets held: a request that answers after its secret was
  // dropped or replaced must not store the old session's values again.
  private generation = 0;

  getState(): AccountState {
    return this.state;
  }

  /** Calls `fn` now and at every change; answers the function that removes it. */
  subscribe(fn: (s: AccountState) => void): () => void {
    const entry = { fn };
    this.subscribers.push(entry);
    fn(this.state);
    return () => {
      this.subscribers = this.subscribers.filter((e) => e !== entry);
    };
  }

  private set(state: AccountState): void {
    this.state = clean(state);
    for (const { fn } of [...this.subscribers]) fn(this.state);
  }

  /** Publishes the signed-in state of the held secret, with `extra` laid over it. */
  private signedIn(extra: Partial<AccountState> = {}): void {
    if (!this.secret) return;
    const lastSync = this.meta().lastSync;
    this.set({
      status: "signed-in",
      displayName: this.secret.displayName,
      lastSync: lastSync ? lastSync : undefined,
      vault: this.secret.vaultKey ? "ready" : this.state.vault,
      ...extra,
    });
  }

  /** Starts the store: a stored secret signs it in and syncs. Never fails. */
  init(config: AccountConfig, deps: AccountDeps): Promise<void> {
    this.config = config;
    this.deps = deps;
    this.requests = new ServiceRequests(
      (input, init) => deps.fetch(input, init),
      () => config.origin ?? ACCOUNT_ORIGIN,
      () => {
        this.access = null;
      },
    );
    this.ready = this.startUp();
    return this.ready;
  }

  private async startUp(): Promise<void> {
    try {
      const text = await this.host().invoke<string | null>("tq_account_get_secret", { appId: this.cfg().appId });
      if (typeof text !== "string" || text === "") return;
      const secret = parseSecret(text);
      if (!secret) return;
      this.secret = secret;
      this.generation++;
      this.signedIn();
      await this.syncNow().catch(() => {});
    } catch {
      // No readable secret: the store stays signed out.
    }
  }

  private cfg(): AccountConfig {
    if (!this.config) throw new Error("The account store was not started.");
    return this.config;
  }

  private host(): AccountDeps {
    if (!this.deps) throw new Error("The account store was not started.");
    return this.deps;
  }

  private service(): ServiceRequests {
    if (!this.requests) throw new Error("The account store was not started.");
    return this.requests;
  }

  private now(): number {
    return this.deps?.now ? this.deps.now() : Date.now();
  }

  private origin(): string {
    return this.config?.origin ?? ACCOUNT_ORIGIN;
  }

  private meta(): SyncMeta {
    return readSyncMeta(this.host().storage, this.cfg().appId);
  }

  private saveMeta(meta: SyncMeta): void {
    writeSyncMeta(this.host().storage, this.cfg().appId, meta);
  }

  /** Holds the secret, then saves it in the keychain; a failed save fails the caller. */
  private async store(secret: AccountSecret): Promise<void> {
    this.secret = orderedSecret(secret);
    await this.host().invoke("tq_account_set_secret", { appId: this.cfg().appId, value: JSON.stringify(this.secret) });
  }

  private cacheAccess(answer: TokenAnswer): void {
    this.access = { token: answer.access_token, expiry: this.now() + answer.expires_in * 1000 };
  }

  /** A valid access token; every caller during a refresh waits for the same one. */
  private accessToken(): Promise<string> {
    if (this.access && this.access.expiry - this.now() > TOKEN_MARGIN_MS) return Promise.resolve(this.access.token);
    if (!this.refreshing) {
      this.refreshing = this.refresh().finally(() => {
        this.refreshing = null;
      });
    }
    return this.refreshing;
  }

  private async refresh(): Promise<string> {
    const secret = this.secret;
    if (!secret) throw new Error(MSG.signedOut);
    const generation = this.generation;
    let answer: TokenAnswer;
    try {
      answer = await this.service().token({ grant_type: "refresh_token", refresh_token: secret.refreshToken });
    } catch (e) {
      if (e instanceof HttpStatusError && e.status === 400 && generation === this.generation) {
        this.secret = null;
        this.access = null;
        this.generation++;
        await this.host()
          .invoke("tq_account_delete_secret", { appId: this.cfg().appId })
          .catch(() => {});
        this.set({ status: "signed-out", message: MSG.signedOutRemotely });
        throw new Error(MSG.signedOutRemotely);
      }
      throw e;
    }
    if (generation !== this.generation || !this.secret) throw new Error(MSG.signedOut);
    await this.store({ ...this.secret, refreshToken: answer.refresh_token, displayName: answer.user.displayName });
    this.cacheAccess(answer);
    return answer.access_token;
  }

  /** Signs in through the system browser; fails with a message for the user, or "cancelled". */
  async signIn(): Promise<void> {
    await this.ready;
    const deps = this.host();
    const { appId } = this.cfg();
    if (this.state.status === "signing-in") return;
    const previous = this.state;
    this.set({ ...previous, status: "signing-in", message: undefined });
    // A cancel before the wait has begun ends it as soon as it begins.
    let cancelled = false;
    this.cancelWait = () => {
      cancelled = true;
    };
    let release: (() => void) | null = null;
    try {
      const verifier = await randomToken(48);
      const challenge = await sha256Base64Url(verifier);
      const state = await randomToken(16);
      // The listener ends only on the redirect that carries this state.
      const port = await deps.invoke<number>("tq_account_listen", { state });
      const redirectUri = `http://127.0.0.1:${port}/callback`;
      let device: string;
      try {
        device = await deps.invoke<string>("tq_account_device_name");
      } catch {
        device = "This computer";
      }

      const wait = waitForCallback(deps.listen, port);
      release = wait.release;
      this.cancelWait = wait.cancel;
      if (cancelled) wait.cancel();
      await Promise.race([wait.registered, wait.payload]);
      const query = new URLSearchParams({
        app: appId,
        redirect_uri: redirectUri,
        state,
        code_challenge: challenge,
        code_challenge_method: "S256",
        device,
      });
      await Promise.race([deps.openUrl(`${this.origin()}/app/authorize?${query}`), wait.payload]);
      const code = codeOfCallback(await wait.payload, state);

      const answer = await this.service().token({
        grant_type: "authorization_code",
        code,
        code_verifier: verifier,
        redirect_uri: redirectUri,
        app: appId,
      });
      const held = this.secret;
      const carried = held && held.userId === answer.user.id ? { vaultKey: held.vaultKey, vaultId: held.vaultId } : {};
      this.generation++;
      await this.store({ refreshToken: answer.refresh_token, displayName: answer.user.displayName, userId: answer.user.id, ...carried });
      this.cacheAccess(answer);
      this.signedIn();
      await this.syncNow().catch(() => {});
    } catch (e) {
      const message = failureMessage(e);
      this.set({ ...previous, message: message === MSG.cancelled ? undefined : message });
      throw e;
    } finally {
      this.cancelWait = null;
      (release as (() => void) | null)?.();
    }
  }

  /** Ends a waiting sign-in with "cancelled". */
  cancel(): void {
    this.cancelWait?.();
  }

  /** Forgets the account on this computer and ends its session on the service. */
  async signOut(): Promise<void> {
    await this.ready;
    const token = this.access?.token;
    this.access = null;
    this.secret = null;
    this.generation++;
    if (this.pushTimer) clearTimeout(this.pushTimer);
    this.pushTimer = null;
    await this.host()
      .invoke("tq_account_delete_secret", { appId: this.cfg().appId })
      .catch(() => {});
    this.set({ status: "signed-out" });
    if (token) {
      // The answer is not waited for, and the refresh token is sent nowhere.
      this.host()
        .fetch(this.origin() + "/api/logout", { method: "POST", headers: authorized(token) })
        .catch(() => {});
    }
  }

  /** Records a local change of a synchronised setting; signed in, a sync follows the last of a series. */
  notifyLocalChange(): void {
    if (this.applying || !this.config || !this.deps) return;
    this.saveMeta({ ...this.meta(), localChangedAt: this.now() });
    if (this.state.status !== "signed-in") return;
    if (this.pushTimer) clearTimeout(this.pushTimer);
    this.pushTimer = setTimeout(() => {
      this.pushTimer = null;
      this.syncNow().catch(() => {});
    }, PUSH_DELAY_MS);
  }

  /** Creates the account's vault under a new sync passphrase and holds its key. */
  async setupPassphrase(passphrase: string): Promise<void> {
    if (!this.secret) throw new Error(MSG.signInFirst);
    if (passphrase.length < 8) throw new AccountMessageError(MSG.tooShort);
    const userId = this.secret.userId;
    const generation = this.generation;
    const token = await this.accessToken();
    const salt = await randomToken(16);
    const key = await deriveVaultKey(passphrase, salt, VAULT_ITERATIONS);
    const check = await encryptText(key, VAULT_CHECK_TEXT, "check|" + userId);
    const res = await this.service().call("/api/vault", {
      method: "PUT",
      headers: authorized(token, true),
      body: JSON.stringify({ salt, kdf: { name: "PBKDF2-SHA256", iterations: VAULT_ITERATIONS }, check }),
    });
    if (res.status === 409) {
      this.signedIn({ vault: "locked" });
      throw new AccountMessageError(MSG.vaultExists);
    }
    if (!res.ok) throw new Error(setupFailed(res.status));
    const { id } = (await readAnswer(res, setupFailed(res.status))) as { id: string };
    if (!this.secret || generation !== this.generation) throw new Error(MSG.signInFirst);
    await this.store({ ...this.secret, vaultKey: base64UrlEncode(key), vaultId: id });
    this.signedIn({ vault: "ready", message: undefined });
    await this.syncNow().catch(() => {});
  }

  /** Derives the key of the account's vault from the sync passphrase and holds it. */
  async unlock(passphrase: string): Promise<void> {
    if (!this.secret) throw new Error(MSG.signInFirst);
    const userId = this.secret.userId;
    const generation = this.generation;
    const token = await this.accessToken();
    const vault = await this.service().getVault(token);
    if (!vault) {
      this.signedIn({ vault: "setup" });
      throw new AccountMessageError(MSG.noVault);
    }
    // A stored count far above any real vault's would hold the page for hours.
    if (Number(vault.kdf?.iterations) > MAX_VAULT_ITERATIONS) throw new AccountMessageError(MSG.unsupportedVault);
    const key = await deriveVaultKey(passphrase, vault.salt, vault.kdf?.iterations);
    const opened = await decryptText(key, vault.check, "check|" + userId).catch(() => null);
    if (opened !== VAULT_CHECK_TEXT) throw new AccountMessageError(MSG.wrongPassphrase);
    if (!this.secret || generation !== this.generation) throw new Error(MSG.signInFirst);
    await this.store({ ...this.secret, vaultKey: base64UrlEncode(key), vaultId: vault.id });
    this.signedIn({ vault: "ready", message: undefined });
    await this.syncNow().catch(() => {});
  }

  /** Drops the held sync key and tells whether the account still has a vault; answers the message shown. */
  private async forgetKey(message: string): Promise<string> {
    if (!this.secret) return message;
    const { vaultKey: _key, vaultId: _id, ...rest } = this.secret;
    await this.store(rest);
    let vault: VaultState = "locked";
    try {
      vault = (await this.service().getVault(await this.accessToken())) ? "locked" : "setup";
    } catch {
      vault = "locked";
    }
    const shown = vault === "setup" ? MSG.resetChooseNew : message;
    this.signedIn({ vault, message: shown });
    return shown;
  }

  /** A sync that had to drop the key has failed: it fails with the sentence that the state shows. */
  private async failDroppingKey(message: string): Promise<never> {
    throw new AccountMessageError(await this.forgetKey(message));
  }

  /**
   * One sync of the settings; nothing when signed out. An unreachable service
   * sets `offline`; settings that drop the key fail it with the state's message.
   */
  async syncNow(): Promise<void> {
    if (!this.secret) return;
    try {
      await this.sync();
    } catch (e) {
      if (e instanceof OfflineError && this.secret) this.set({ ...this.state, offline: true });
      throw e;
    }
  }

  // The newer side wins, judged by each computer's clock: a remote version is
  // taken only when it is strictly newer than the last local change and
  // differs; a differing older or equal one is overwritten by the local
  // settings; equal settings only stamp the sync.
  private async sync(): Promise<void> {
    const { appId, keys } = this.cfg();
    const service = this.service();
    let token = await this.accessToken();
    const secret = this.secret;
    if (!secret) return;
    if (!secret.vaultKey) {
      const vault = await service.getVault(token);
      this.signedIn({ vault: vault ? "locked" : "setup", offline: false });
      return;
    }
    const path = "/api/settings/" + appId;
    let res = await service.call(path, { headers: authorized(token) });
    if (res.status === 401) {
      token = await this.accessToken();
      res = await service.call(path, { headers: authorized(token) });
    }
    if (!res.ok) throw new Error(syncFailed(res.status));
    const data = (await readAnswer(res, syncFailed(res.status))).data;
    const key = base64UrlDecode(secret.vaultKey);
    const additionalData = secret.userId + "|" + appId;
    let remote: SyncedSettings | null = null;
    if (data) {
      if (data.vid !== secret.vaultId) return this.failDroppingKey(MSG.vaultReset);
      try {
        const parsed = JSON.parse(await decryptText(key, data as SealedText, additionalData)) as SyncedSettings;
        if (!parsed || typeof parsed !== "object" || !parsed.prefs || typeof parsed.prefs !== "object") throw new Error();
        remote = parsed;
      } catch {
        return this.failDroppingKey(MSG.undecryptable);
      }
    }

    const storage = this.host().storage;
    const local = collectPrefs(storage, keys);
    const m = this.meta();
    if (remote && remote.changedAt > m.localChangedAt && !sameJson(remote.prefs, local)) {
      this.applying = true;
      try {
        for (const [k, v] of Object.entries(remote.prefs)) {
          if (keys.includes(k) && typeof v === "string") storage.setItem(k, v);
        }
        this.cfg().onApplied(remote.prefs);
      } finally {
        this.applying = false;
      }
      this.saveMeta({ ...m, localChangedAt: remote.changedAt, lastSync: this.now() });
    } else if (!remote || !sameJson(remote.prefs, local)) {
      const changedAt = m.localChangedAt || this.now();
      const sealed = await encryptText(key, JSON.stringify({ prefs: local, changedAt }), additionalData);
      const put = await service.call(path, {
        method: "PUT",
        headers: authorized(token, true),
        body: JSON.stringify({ data: { v: 1, vid: secret.vaultId, iv: sealed.iv, ct: sealed.ct } }),
      });
      if (put.status === 409) return this.failDroppingKey(MSG.vaultReset);
      if (!put.ok) throw new Error(syncFailed(put.status));
      this.saveMeta({ ...m, localChangedAt: changedAt, lastSync: this.now() });
    } else {
      this.saveMeta({ ...m, lastSync: this.now() });
    }
    this.signedIn({ offline: false, vault: "ready" });
  }
}

/** The page's one account store. */
export const accountStore = new AccountStore();
