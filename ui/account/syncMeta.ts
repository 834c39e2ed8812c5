// The sync bookkeeping kept in local storage under "haldenor.account." + the
// application id, and the local values of the synchronised settings.

import { accountSyncKey as syncMetaKey } from "../host/settings";
import type { AccountDeps, Prefs, SyncMeta } from "./types";

type Storage = AccountDeps["storage"];

/** The stored bookkeeping laid over zeros; zeros when missing or unreadable. Other fields are carried along. */
export function readSyncMeta(storage: Storage, appId: string): SyncMeta {
  try {
    const parsed = JSON.parse(storage.getItem(syncMetaKey(appId)) ?? "{}") as unknown;
    return { localChangedAt: 0, lastSync: 0, ...(parsed as object) } as SyncMeta;
  } catch {
    return { localChangedAt: 0, lastSync: 0 };
  }
}

/** Stores the bookkeeping; a failure only costs the bookkeeping. */
export function writeSyncMeta(storage: Storage, appId: string, meta: SyncMeta): void {
  try {
    storage.setItem(syncMetaKey(appId), JSON.stringify(meta));
  } catch {
    // Ignored.
  }
}

/** The stored texts of the keys, in the keys' order; keys without a value are left out. */
export function collectPrefs(storage: Storage, keys: readonly string[]): Prefs {
  const prefs: Prefs = {};
  for (const key of keys) {
    const v = storage.getItem(key);
    if (typeof v === "string") prefs[key] = v;
  }
  return prefs;
}
