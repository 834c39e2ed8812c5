// The account store's bindings to the desktop host: commands, the sign-in
// listener's event, the system browser, HTTP and local storage.

import { openWebsite } from "../host/opener";
import { requireHost, type HostBridge } from "../host/bridge";
import type { AccountDeps } from "./types";

/** Bindings over a host bridge; the event handler receives only the payload. */
export function accountDepsFor(bridge: HostBridge, storage: Pick<Storage, "getItem" | "setItem">): AccountDeps {
  return {
    invoke: <T>(name: string, args?: Record<string, unknown>) => bridge.invoke(name, args ?? {}) as Promise<T>,
    listen: <T>(event: string, handler: (payload: T) => void) => bridge.listen(event, (e) => handler(e.payload as T)),
    openUrl: async (url: string) => {
      await bridge.invoke("plugin:opener|open_url", { url });
    },
    fetch: (input, init) => globalThis.fetch(input, init),
    storage,
  };
}

/** The bindings of the page in the desktop host (callers check `isNativeHost` first). */
export async function createAccountDeps(): Promise<AccountDeps> {
  return accountDepsFor(requireHost(), window.localStorage);
}

/**
 * Opens a URL in the system browser through the host, or outside it (or when
 * that fails) in a new browsing context.
 */
export const openExternal: (url: string) => Promise<void> = openWebsite;
