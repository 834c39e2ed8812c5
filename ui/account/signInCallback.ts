// The sign-in's side of the loopback listener: waiting for the redirect of
// one listener, and judging what it carried.

import { MSG } from "./messages";
import type { AccountCallback, AccountDeps } from "./types";

export const CALLBACK_EVENT = "tq-account-callback";

export interface CallbackWait {
  /** The first payload of the listener on `port`. */
  payload: Promise<AccountCallback>;
  /** Registration done (or failed, which also ends `payload`). */
  registered: Promise<unknown>;
  /** Ends the wait with "cancelled". */
  cancel(): void;
  /** Removes the registration, now or as soon as it is made. */
  release(): void;
}

export function waitForCallback(listen: AccountDeps["listen"], port: number): CallbackWait {
  let settle!: { resolve: (p: AccountCallback) => void; reject: (e: unknown) => void };
  const payload = new Promise<AccountCallback>((resolve, reject) => (settle = { resolve, reject }));
  payload.catch(() => {});
  let released = false;
  let unlisten: (() => void) | null = null;
  const registered = listen<AccountCallback>(CALLBACK_EVENT, (p) => {
    if (p && p.port === port) settle.resolve(p);
  }).then(
    (u) => {
      if (released) u();
      else unlisten = u;
    },
    (e: unknown) => settle.reject(e),
  );
  return {
    payload,
    registered,
    cancel: () => settle.reject(new Error(MSG.cancelled)),
    release() {
      released = true;
      const u = unlisten;
      unlisten = null;
      u?.();
    },
  };
}

/**
 * The authorisation code of a redirect, or the failure it stands for. A
 * redirect that does not carry the state sent is not this sign-in's: neither
 * its error nor its code is trusted. The listener's own time-out carries no
 * state and is reported as it is; it is known by its flag, which a request's
 * error=timeout never carries.
 */
export function codeOfCallback(payload: AccountCallback, sentState: string): string {
  const isTimeout = payload.timedOut === true && payload.error === "timeout";
  if (!isTimeout && payload.state !== sentState) throw new Error(MSG.mismatch);
  if (typeof payload.error === "string") throw new Error(payload.error === "access_denied" ? MSG.cancelled : payload.error);
  if (typeof payload.code !== "string" || payload.code === "") throw new Error(MSG.mismatch);
  return payload.code;
}
