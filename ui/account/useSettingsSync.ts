// Settings sync in the frame: in the desktop host, starts the account store
// once and reports every later change of the synchronised settings to it.

import { useEffect, useRef } from "react";
import { isNativeHost } from "../host/bridge";
import { accountStore, type AccountStore } from "./accountStore";
import { createAccountDeps } from "./hostBindings";

export function useSettingsSync(
  appId: string,
  keys: readonly string[],
  values: readonly string[],
  applyRemote: (prefs: Record<string, unknown>) => void,
  store: AccountStore = accountStore,
): void {
  const apply = useRef(applyRemote);
  apply.current = applyRemote;
  const started = useRef(false);
  const lastValues = useRef<string | null>(null);

  useEffect(() => {
    if (started.current || !isNativeHost()) return;
    started.current = true;
    void createAccountDeps().then((deps) =>
      store.init({ appId, keys: [...keys], onApplied: (prefs) => apply.current(prefs) }, deps),
    );
    // Started once for the life of the page.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  const current = JSON.stringify(values);
  useEffect(() => {
    const previous = lastValues.current;
    lastValues.current = current;
    if (previous === null || previous === current || !isNativeHost()) return;
    store.notifyLocalChange();
  }, [current, store]);
}
