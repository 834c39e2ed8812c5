// The sentences of the account store that the dialog shows.

export const MSG = {
  offline: "Offline",
  cancelled: "cancelled",
  signedOutRemotely: "This app was signed out from your Haldenor account.",
  signedOut: "Signed out",
  mismatch: "The sign-in response did not match. Try again.",
  signInFirst: "Sign in first.",
  tooShort: "Use at least 8 characters.",
  vaultExists: "Encrypted sync was already set up from another computer. Enter that sync passphrase.",
  noVault: "Encrypted sync is not set up yet. Choose a passphrase.",
  wrongPassphrase: "That passphrase doesn't match. Try again.",
  vaultReset: "Encrypted sync was reset. Enter your sync passphrase again.",
  undecryptable: "Your synced settings could not be decrypted. Enter your sync passphrase again.",
  resetChooseNew: "Encrypted sync was reset. Choose a new sync passphrase.",
  unsupportedVault: "Encrypted sync on your account uses key settings this app can't open. Reset encrypted sync on your account page.",
} as const;

export const syncFailed = (status: number) => `Sync failed (${status})`;
export const setupFailed = (status: number) => `Setup failed (${status})`;
export const requestFailed = (status: number) => `Request failed (${status})`;
