// A component's view of the account store's state, shown anew at every change.

import { useSyncExternalStore } from "react";
import { accountStore, type AccountStore } from "./accountStore";
import type { AccountState } from "./types";

export function useAccountState(store: AccountStore = accountStore): AccountState {
  return useSyncExternalStore(
    (onChange) => store.subscribe(() => onChange()),
    () => store.getState(),
  );
}
