// Types of the fake account service for the page's tests.

export interface FakeUser {
  id: string;
  displayName: string;
}

export interface LoggedRequest {
  method: string;
  path: string;
  authorization: string | null;
  origin: string | null;
  at: number;
}

export interface FakeVault {
  id: string;
  salt: string;
  kdf: { name: string; iterations: number };
  check: { iv: string; ct: string };
}

export interface FakeEnvelope {
  v: number;
  vid: string;
  iv: string;
  ct: string;
}

export interface FakeAccountService {
  readonly origin: string;
  readonly requests: LoggedRequest[];
  readonly lastAuthorize: Record<string, string> | null;
  setUser(user: FakeUser): void;
  denyNextAuthorize(error?: string): void;
  setOffline(on: boolean): void;
  failNext(failure: { method?: string | null; path: string; status: number; body?: unknown; contentType?: string | null; times?: number }): void;
  delay(path: string, ms: number): void;
  resetVault(userId: string): void;
  tamperSettings(userId: string, app: string): void;
  endSessions(userId: string): void;
  vault(userId: string): FakeVault | null;
  settingsOf(userId: string, app: string): FakeEnvelope | null;
  liveSessions(userId: string): number;
  close(): Promise<void>;
}

export function startAccountService(options?: {
  expiresIn?: number;
  codeLifetimeMs?: number;
  allowedOrigins?: string[] | null;
}): Promise<FakeAccountService>;
