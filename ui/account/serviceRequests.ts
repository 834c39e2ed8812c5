// Requests to the account service's HTTPS interface and the records on the
// wire. A request that gets no answer fails with OfflineError.

import type { SealedText } from "./crypto";
import { HttpStatusError, OfflineError } from "./errors";
import { requestFailed, syncFailed } from "./messages";

export interface VaultRecord {
  id: string;
  salt: string;
  kdf: { name: string; iterations: number };
  check: SealedText;
}

export interface TokenAnswer {
  access_token: string;
  refresh_token: string;
  expires_in: number;
  user: { id: string; displayName: string };
}

/**
 * True for a token answer: both tokens non-empty texts, the lifetime a
 * number, the user an object with a text id and display name. A body of
 * another shape (a proxy's login page, a JSON text without the user) is no
 * token answer, whatever its status.
 */
export function isTokenAnswer(body: unknown): body is TokenAnswer {
  if (typeof body !== "object" || body === null) return false;
  const a = body as Record<string, unknown>;
  const user = a.user as Record<string, unknown> | null | undefined;
  return (
    typeof a.access_token === "string" &&
    a.access_token !== "" &&
    typeof a.refresh_token === "string" &&
    a.refresh_token !== "" &&
    typeof a.expires_in === "number" &&
    Number.isFinite(a.expires_in) &&
    typeof user === "object" &&
    user !== null &&
    typeof user.id === "string" &&
    typeof user.displayName === "string"
  );
}

/** The plaintext of a settings envelope. */
export interface SyncedSettings {
  prefs: Record<string, unknown>;
  changedAt: number;
}

/**
 * The JSON object that an accepted answer carries. A body that cannot be read
 * as one (cut short, a proxy's HTML page, empty) fails with `unreadable`, the
 * text of a refused request, never with the parser's words.
 */
export async function readAnswer(res: Response, unreadable: string): Promise<Record<string, any>> {
  let body: unknown;
  try {
    body = JSON.parse(await res.text());
  } catch {
    throw new Error(unreadable);
  }
  if (typeof body !== "object" || body === null || Array.isArray(body)) throw new Error(unreadable);
  return body as Record<string, any>;
}

/** The headers of a request with an access token (and a JSON body). */
export function authorized(token: string, json = false): Record<string, string> {
  const headers: Record<string, string> = { authorization: "Bearer " + token };
  if (json) headers["content-type"] = "application/json";
  return headers;
}

export class ServiceRequests {
  constructor(
    private readonly fetcher: typeof fetch,
    private readonly origin: () => string,
    /** Called for every answer with status 401, before the caller sees it. */
    private readonly onUnauthorized: () => void,
  ) {}

  /** Any answer, whatever its status. */
  async call(path: string, init: RequestInit): Promise<Response> {
    let res: Response;
    try {
      res = await this.fetcher(this.origin() + path, init);
    } catch {
      throw new OfflineError();
    }
    if (res.status === 401) this.onUnauthorized();
    return res;
  }

  /**
   * POSTs a JSON body; answers the parsed answer (an unreadable body counts as
   * {}) when `accepted` takes it. A status outside 2xx, or an answer that
   * `accepted` refuses, fails with the answer's `error` text, else
   * "Request failed (status)", carrying the status.
   */
  async post<T>(path: string, body: unknown, accepted: (parsed: unknown) => parsed is T): Promise<T> {
    const res = await this.call(path, { method: "POST", headers: { "content-type": "application/json" }, body: JSON.stringify(body) });
    let parsed: unknown;
    try {
      parsed = JSON.parse(await res.text());
    } catch {
      parsed = {};
    }
    if (!res.ok || !accepted(parsed)) {
      const error = (parsed as { error?: unknown } | null)?.error;
      throw new HttpStatusError(typeof error === "string" ? error : requestFailed(res.status), res.status);
    }
    return parsed;
  }

  /** Exchanges a code or a refresh token at `/api/token`; an answer that is no token answer fails as a refused one. */
  token(body: Record<string, string>): Promise<TokenAnswer> {
    return this.post("/api/token", body, isTokenAnswer);
  }

  /** The account's vault, or null when it has none. */
  async getVault(token: string): Promise<VaultRecord | null> {
    const res = await this.call("/api/vault", { headers: authorized(token) });
    if (!res.ok) throw new Error(syncFailed(res.status));
    const body = await readAnswer(res, syncFailed(res.status));
    return (body.vault ?? null) as VaultRecord | null;
  }
}
