// The two error kinds of the account code that callers tell apart.

/** A request to the account service could not be made at all (no answer). */
export class OfflineError extends Error {
  constructor() {
    super("Offline");
    this.name = "OfflineError";
  }
}

/** A failure whose message is a finished sentence for the user. */
export class AccountMessageError extends Error {
  constructor(message: string) {
    super(message);
    this.name = "AccountMessageError";
  }
}
