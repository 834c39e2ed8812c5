// The account dialog: signs in to a Haldenor account, sets up or unlocks
// encrypted sync with a sync passphrase, syncs by hand, opens the account's
// page and signs out. It shows the store's state and holds no account data.

import { useEffect, useState, type FormEvent } from "react";
import "../assets/account.css";
import { ACCOUNT_ORIGIN } from "./accountOrigin";
import { accountStore, type AccountStore } from "./accountStore";
import { failureMessage } from "./errors";
import { openExternal as openInBrowser } from "./hostBindings";
import { MSG } from "./messages";
import { useAccountState } from "./useAccountState";

export interface AccountDialogProps {
  /** The application's name, as the texts use it. */
  appName: string;
  /** What is synchronised, for the texts. */
  syncs: string;
  /** What never leaves the computer, a sentence. */
  staysLocal: string;
  onClose: () => void;
  openExternal?: (url: string) => void | Promise<void>;
  store?: AccountStore;
}

const OFFLINE_NOTE = "You're offline. Settings will sync when you're back online.";

export function AccountDialog({ appName, syncs, staysLocal, onClose, openExternal = openInBrowser, store = accountStore }: AccountDialogProps) {
  const state = useAccountState(store);
  const [busy, setBusy] = useState(false);
  const [note, setNote] = useState<string | null>(null);
  const [passphrase, setPassphrase] = useState("");
  const [repeat, setRepeat] = useState("");

  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (e.key === "Escape") onClose();
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [onClose]);

  async function runAction(action: () => Promise<void>, successNote?: string): Promise<boolean> {
    setBusy(true);
    setNote(null);
    try {
      await action();
      // An operation can end well while what followed it failed (an unlock
      // whose first sync drops the key again): the store's message stands then.
      if (successNote && !store.getState().message) setNote(successNote);
      return true;
    } catch (e) {
      const message = failureMessage(e);
      if (message === MSG.offline) setNote(OFFLINE_NOTE);
      else if (message !== MSG.cancelled) setNote(message);
      return false;
    } finally {
      setBusy(false);
    }
  }

  const manage = () => void Promise.resolve(openExternal(ACCOUNT_ORIGIN)).catch(() => {});
  const signOut = () => void runAction(() => store.signOut());
  const shownNote = note ?? state.message ?? null;
  const signedIn = state.status === "signed-in";
  const vaultView = signedIn && (state.vault === "setup" || state.vault === "locked") ? state.vault : null;

  // Both signed-in views end with the same two buttons.
  const accountButtons = (
    <>
      <button type="button" className="tq-account-secondary" onClick={manage}>
        Manage account{"\u2026"}
      </button>
      <button type="button" className="tq-account-secondary" disabled={busy} onClick={signOut}>
        Sign out
      </button>
    </>
  );
  let view;
  if (vaultView) {
    const setup = vaultView === "setup";
    const canSubmit = !busy && (setup ? passphrase.length >= 8 : passphrase.length > 0);
    const submit = (e: FormEvent) => {
      e.preventDefault();
      if (!canSubmit) return;
      if (setup && passphrase !== repeat) {
        setNote("The two passphrases don't match.");
        return;
      }
      const entered = passphrase;
      void runAction(() => (setup ? store.setupPassphrase(entered) : store.unlock(entered)), "Encrypted sync is on.").then((ok) => {
        if (!ok) return;
        setPassphrase("");
        setRepeat("");
      });
    };
    view = (
      <form onSubmit={submit}>
        <p>
          {setup
            ? `Choose a sync passphrase. ${appName} encrypts your settings on this computer before they are sent, so only your computers can read them. You'll type it once on each computer. We can't see it or recover it.`
            : "Enter your sync passphrase to turn on encrypted sync on this computer. It's the one you chose on your first computer."}
        </p>
        <input
          className="tq-account-input"
          type="password"
          autoComplete={setup ? "new-password" : "current-password"}
          placeholder="Sync passphrase"
          aria-label="Sync passphrase"
          autoFocus
          value={passphrase}
          onChange={(e) => setPassphrase(e.target.value)}
        />
        {setup && (
          <input
            className="tq-account-input"
            type="password"
            autoComplete="new-password"
            placeholder="Type it again"
            aria-label="Type the sync passphrase again"
            value={repeat}
            onChange={(e) => setRepeat(e.target.value)}
          />
        )}
        <p className="tq-account-meta">
          {setup
            ? "At least 8 characters. A few unrelated words works well."
            : "Forgot it? Reset encrypted sync on your account page, then choose a new one."}
        </p>
        <div className="tq-account-row">
          <button type="submit" className="tq-account-primary" disabled={!canSubmit}>
            {busy ? "Working\u2026" : setup ? "Turn on encrypted sync" : "Unlock sync"}
          </button>
          {accountButtons}
        </div>
      </form>
    );
  } else if (signedIn) {
    const status = state.offline
      ? "Offline. Changes will sync when you're back online."
      : state.lastSync !== undefined
        ? `Last synced ${new Date(state.lastSync).toLocaleString(undefined, { dateStyle: "medium", timeStyle: "short" })}.`
        : "Not synced yet.";
    view = (
      <>
        <p>{`${appName} keeps ${syncs} in step with your other computers, end-to-end encrypted. ${staysLocal}`}</p>
        <p className="tq-account-meta">{status}</p>
        <div className="tq-account-row">
          <button
            type="button"
            className="tq-account-primary"
            disabled={busy}
            onClick={() => void runAction(() => store.syncNow(), "Settings are up to date.")}
          >
            Sync now
          </button>
          {accountButtons}
        </div>
      </>
    );
  } else if (state.status === "signing-in") {
    view = (
      <>
        <p>Finish signing in with your passkey in the browser window that just opened, then come back here.</p>
        <div className="tq-account-row">
          <button type="button" className="tq-account-secondary" onClick={() => store.cancel()}>
            Cancel
          </button>
        </div>
      </>
    );
  } else {
    view = (
      <>
        <p>{`Optional and free. ${appName} works fully without an account. Signing in keeps ${syncs} in step with your other computers. ${staysLocal}`}</p>
        <p className="tq-account-meta">You sign in with a passkey (Touch ID, Windows Hello, or your phone). There is no password.</p>
        <div className="tq-account-row">
          <button type="button" className="tq-account-primary" disabled={busy} onClick={() => void runAction(() => store.signIn())}>
            Sign in with a passkey{"\u2026"}
          </button>
          <button type="button" className="tq-account-secondary" onClick={onClose}>
            Not now
          </button>
        </div>
      </>
    );
  }

  return (
    <div
      className="tq-account-backdrop"
      role="presentation"
      onMouseDown={(e) => {
        if (e.target === e.currentTarget) onClose();
      }}
    >
      <div className="tq-account-panel" role="dialog" aria-modal="true" aria-labelledby="tq-account-title">
        <p className="tq-account-eyebrow">Haldenor</p>
        <h2 id="tq-account-title">{signedIn ? `Signed in as ${state.displayName ?? ""}` : "Sign in to Haldenor"}</h2>
        {view}
        {shownNote && (
          <p className="tq-account-note" role="status">
            {shownNote}
          </p>
        )}
        <button type="button" className="tq-account-close" aria-label="Close" onClick={onClose}>
          {"\u00d7"}
        </button>
      </div>
    </div>
  );
}
