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

/** An answer of the account service with a status outside 2xx. */
export class HttpStatusError extends Error {
  constructor(
    message: string,
    readonly status: number,
  ) {
    super(message);
    this.name = "HttpStatusError";
  }
}

/** The message of a failure: an error's message, or the text a command failed with. */
export function failureMessage(e: unknown): string {
  if (e instanceof Error) return e.message;
  return typeof e === "string" ? e : String(e);
}
