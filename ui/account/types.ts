// The records of the account store: its configuration, its host bindings,
// its published state, the keychain secret, the sync bookkeeping and the
// listener's callback.

export type AccountStatus = "signed-out" | "signing-in" | "signed-in";
export type VaultState = "ready" | "locked" | "setup";

/** Prefs by stored-settings key. */
export type Prefs = Record<string, string>;

export interface AccountConfig {
  /** This application's id: names the keychain item, the settings on the service and the local bookkeeping. */
  appId: string;
  /** The stored-settings keys that are synchronised, in order. */
  keys: readonly string[];
  /** Called after remote settings were written into local storage. */
  onApplied: (prefs: Record<string, unknown>) => void;
  /** Overrides the account service's origin. */
  origin?: string;
}

/** The host bindings of the store. */
export interface AccountDeps {
  /** Calls an application command; rejects with its error text. */
  invoke<T = unknown>(name: string, args?: Record<string, unknown>): Promise<T>;
  /** Registers a handler for a named event's payload; resolves with the function that removes it. */
  listen<T = unknown>(event: string, handler: (payload: T) => void): Promise<() => void>;
  /** Opens a URL in the system browser. */
  openUrl(url: string): Promise<void>;
  fetch: typeof fetch;
  storage: Pick<Storage, "getItem" | "setItem">;
  /** Milliseconds since the Unix epoch; the wall clock when absent. */
  now?: () => number;
}

export interface AccountState {
  status: AccountStatus;
  displayName?: string;
  lastSync?: number;
  vault?: VaultState;
  offline?: boolean;
  message?: string;
}

/** The keychain text of the account, as JSON in this field order. */
export interface AccountSecret {
  refreshToken: string;
  displayName: string;
  userId: string;
  vaultKey?: string;
  vaultId?: string;
}

/** The sync bookkeeping kept in local storage. */
export interface SyncMeta {
  localChangedAt: number;
  lastSync: number;
  [other: string]: unknown;
}

/** The payload of the sign-in listener's event. */
export interface AccountCallback {
  port: number;
  code?: string;
  state?: string;
  error?: string;
  /** Set only by the listener when its time ran out (with `error` "timeout"); no request can set it. */
  timedOut?: true;
}
