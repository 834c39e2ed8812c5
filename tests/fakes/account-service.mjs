// A stand-in for the Haldenor account service, for the tests: it speaks the
// service's HTTPS interface (over plain HTTP on 127.0.0.1, an ephemeral port)
// with the checks a real service makes: single-use authorisation codes bound
// to their S256 challenge, redirect URI and app; rotating refresh tokens (a
// rotated token used again ends its session); bearer tokens that expire; one
// vault per account (a second creation is refused with 409); one settings
// envelope per account and app (an upload for another vault is refused with
// 409); CORS preflights. The authorize page signs in the chosen test account
// at once instead of asking for a passkey.
//
// Controls for the tests: choose the account that signs in, deny the next
// authorisation, go offline, delay chosen requests or answer them otherwise
// (a failure, or a body that is not the service's answer), reset a vault as
// the account page would, tamper with stored settings, end sessions, read the
// request log.
//
// Run alone (`node tests/fakes/account-service.mjs`) it prints one JSON line
// {"origin", "control"} and takes the controls as HTTP requests on the
// control origin (see controlRoutes below).

import { createHash, randomBytes } from "node:crypto";
import { createServer } from "node:http";
import { pathToFileURL } from "node:url";

const b64url = (buf) => Buffer.from(buf).toString("base64url");
const token = (n = 32) => b64url(randomBytes(n));
const REDIRECT_URI = /^http:\/\/127\.0\.0\.1:(\d{1,5})\/callback$/;
const APP_ID = /^[a-z][a-z0-9-]{0,63}$/;
const ALLOWED_HEADERS = ["authorization", "content-type"];
const ALLOWED_METHODS = ["GET", "POST", "PUT"];

/**
 * Starts the fake service. Options: `expiresIn` (seconds an access token
 * lives, default 3600), `codeLifetimeMs` (default 60000), `allowedOrigins`
 * (page origins allowed by CORS; default any).
 */
export async function startAccountService(options = {}) {
  const expiresIn = options.expiresIn ?? 3600;
  const codeLifetimeMs = options.codeLifetimeMs ?? 60_000;
  const allowedOrigins = options.allowedOrigins ?? null;

  const users = new Map(); // id -> { id, displayName }
  const codes = new Map(); // code -> { challenge, redirectUri, app, userId, expiresAt }
  const sessions = new Map(); // sessionId -> { userId, app, refreshToken, rotated: Set, accessTokens: Set, ended }
  const refreshIndex = new Map(); // refresh token (current or rotated) -> sessionId
  const accessTokens = new Map(); // access token -> { sessionId, expiresAt }
  const vaults = new Map(); // userId -> VaultRecord
  const settings = new Map(); // `${userId}|${app}` -> SettingsEnvelope
  const failures = []; // { method, path, status, body, contentType, times }
  const delays = []; // { path, ms }
  const requests = [];
  const sockets = new Set();
  let nextUser = { id: "user-1", displayName: "Test User" };
  let denyNext = null;
  let offline = false;
  let lastAuthorize = null;

  function allowedOrigin(req) {
    const origin = req.headers.origin;
    if (!origin) return null;
    if (allowedOrigins && !allowedOrigins.includes(origin)) return null;
    return origin;
  }

  function send(req, res, status, body, headers = {}) {
    const origin = allowedOrigin(req);
    const h = { "cache-control": "no-store", ...headers };
    if (origin) Object.assign(h, { "access-control-allow-origin": origin, vary: "Origin" });
    if (body === undefined) {
      res.writeHead(status, h);
      res.end();
      return;
    }
    const text = typeof body === "string" ? body : JSON.stringify(body);
    h["content-type"] ??= "application/json";
    res.writeHead(status, h);
    res.end(text);
  }

  async function readJson(req) {
    const chunks = [];
    for await (const c of req) chunks.push(c);
    const text = Buffer.concat(chunks).toString("utf8");
    if (!/^application\/json\b/i.test(req.headers["content-type"] ?? "")) return undefined;
    try {
      return JSON.parse(text);
    } catch {
      return undefined;
    }
  }

  function bearer(req) {
    const m = /^Bearer (\S+)$/.exec(req.headers.authorization ?? "");
    if (!m) return null;
    const entry = accessTokens.get(m[1]);
    if (!entry || entry.expiresAt <= Date.now()) return null;
    const session = sessions.get(entry.sessionId);
    if (!session || session.ended) return null;
    return { session, accessToken: m[1] };
  }

  function endSession(session) {
    session.ended = true;
    for (const t of session.accessTokens) accessTokens.delete(t);
  }

  function issue(session) {
    const access = token();
    accessTokens.set(access, { sessionId: session.id, expiresAt: Date.now() + expiresIn * 1000 });
    session.accessTokens.add(access);
    if (session.refreshToken) session.rotated.add(session.refreshToken);
    session.refreshToken = token();
    refreshIndex.set(session.refreshToken, session.id);
    const user = users.get(session.userId);
    return {
      access_token: access,
      refresh_token: session.refreshToken,
      expires_in: expiresIn,
      user: { id: user.id, displayName: user.displayName },
    };
  }

  function authorize(req, res, url) {
    const q = url.searchParams;
    const order = [...q.keys()].join(",");
    const redirectUri = q.get("redirect_uri") ?? "";
    const ok =
      order === "app,redirect_uri,state,code_challenge,code_challenge_method,device" &&
      APP_ID.test(q.get("app") ?? "") &&
      REDIRECT_URI.test(redirectUri) &&
      /^[A-Za-z0-9_-]{43}$/.test(q.get("code_challenge") ?? "") &&
      q.get("code_challenge_method") === "S256" &&
      (q.get("state") ?? "") !== "";
    if (!ok) return send(req, res, 400, "Bad authorisation request", { "content-type": "text/plain" });
    lastAuthorize = Object.fromEntries(q);
    const back = new URL(redirectUri);
    if (denyNext) {
      back.searchParams.set("error", denyNext);
      denyNext = null;
    } else {
      users.set(nextUser.id, { ...nextUser });
      const code = token();
      codes.set(code, {
        challenge: q.get("code_challenge"),
        redirectUri,
        app: q.get("app"),
        userId: nextUser.id,
        expiresAt: Date.now() + codeLifetimeMs,
      });
      back.searchParams.set("code", code);
    }
    back.searchParams.set("state", q.get("state"));
    send(req, res, 302, undefined, { location: back.toString() });
  }

  async function tokenRequest(req, res) {
    const body = await readJson(req);
    if (!body || typeof body !== "object") return send(req, res, 400, { error: "invalid_request" });
    if (body.grant_type === "authorization_code") {
      const entry = codes.get(body.code);
      codes.delete(body.code); // single use, whatever the outcome
      const valid =
        entry &&
        entry.expiresAt > Date.now() &&
        typeof body.code_verifier === "string" &&
        b64url(createHash("sha256").update(body.code_verifier, "utf8").digest()) === entry.challenge &&
        body.redirect_uri === entry.redirectUri &&
        body.app === entry.app;
      if (!valid) return send(req, res, 400, { error: "invalid_grant" });
      const session = { id: token(8), userId: entry.userId, app: entry.app, refreshToken: null, rotated: new Set(), accessTokens: new Set(), ended: false };
      sessions.set(session.id, session);
      return send(req, res, 200, issue(session));
    }
    if (body.grant_type === "refresh_token") {
      const session = sessions.get(refreshIndex.get(body.refresh_token));
      if (!session || session.ended) return send(req, res, 400, { error: "invalid_grant" });
      if (session.refreshToken !== body.refresh_token) {
        // A rotated token presented again: someone holds a copy; end the session.
        endSession(session);
        return send(req, res, 400, { error: "invalid_grant" });
      }
      return send(req, res, 200, issue(session));
    }
    return send(req, res, 400, { error: "unsupported_grant_type" });
  }

  function validSealed(s) {
    return s && typeof s === "object" && typeof s.iv === "string" && typeof s.ct === "string";
  }

  async function api(req, res, path) {
    if (req.method === "POST" && path === "/api/token") return tokenRequest(req, res);
    const auth = bearer(req);
    if (!auth) return send(req, res, 401, { error: "unauthorized" });
    const userId = auth.session.userId;
    if (req.method === "POST" && path === "/api/logout") {
      endSession(auth.session);
      return send(req, res, 204);
    }
    if (path === "/api/vault") {
      if (req.method === "GET") return send(req, res, 200, { vault: vaults.get(userId) ?? null });
      if (req.method === "PUT") {
        const body = await readJson(req);
        const valid =
          body &&
          typeof body.salt === "string" &&
          body.kdf?.name === "PBKDF2-SHA256" &&
          Number.isInteger(body.kdf?.iterations) &&
          validSealed(body.check);
        if (!valid) return send(req, res, 400, { error: "invalid_vault" });
        if (vaults.has(userId)) return send(req, res, 409, { error: "vault_exists" });
        const record = { id: "v_" + token(9), salt: body.salt, kdf: { name: body.kdf.name, iterations: body.kdf.iterations }, check: { iv: body.check.iv, ct: body.check.ct } };
        vaults.set(userId, record);
        return send(req, res, 200, { id: record.id });
      }
    }
    const m = /^\/api\/settings\/([^/]+)$/.exec(path);
    if (m && APP_ID.test(m[1])) {
      const key = `${userId}|${m[1]}`;
      if (req.method === "GET") return send(req, res, 200, { data: settings.get(key) ?? null });
      if (req.method === "PUT") {
        const body = await readJson(req);
        const d = body?.data;
        if (!d || d.v !== 1 || typeof d.vid !== "string" || !validSealed(d)) return send(req, res, 400, { error: "invalid_settings" });
        if (vaults.get(userId)?.id !== d.vid) return send(req, res, 409, { error: "vault_reset" });
        settings.set(key, { v: 1, vid: d.vid, iv: d.iv, ct: d.ct });
        return send(req, res, 204);
      }
    }
    return send(req, res, 404, { error: "not_found" });
  }

  function preflight(req, res) {
    const origin = allowedOrigin(req);
    const method = req.headers["access-control-request-method"] ?? "";
    const headers = (req.headers["access-control-request-headers"] ?? "")
      .split(",")
      .map((h) => h.trim().toLowerCase())
      .filter(Boolean);
    if (!origin || !ALLOWED_METHODS.includes(method) || !headers.every((h) => ALLOWED_HEADERS.includes(h))) {
      res.writeHead(403, { "content-length": "0" });
      return res.end();
    }
    res.writeHead(204, {
      "access-control-allow-origin": origin,
      "access-control-allow-methods": ALLOWED_METHODS.join(", "),
      "access-control-allow-headers": ALLOWED_HEADERS.join(", "),
      "access-control-max-age": "600",
      vary: "Origin",
    });
    res.end();
  }

  async function handle(req, res) {
    const url = new URL(req.url, "http://127.0.0.1");
    const path = url.pathname;
    requests.push({ method: req.method, path, authorization: req.headers.authorization ?? null, origin: req.headers.origin ?? null, at: Date.now() });
    const delay = delays.find((d) => path.startsWith(d.path));
    if (delay) await new Promise((r) => setTimeout(r, delay.ms));
    if (req.method === "OPTIONS" && path.startsWith("/api/")) return preflight(req, res);
    const failure = failures.find((f) => f.times > 0 && (!f.method || f.method === req.method) && path.startsWith(f.path));
    if (failure) {
      failure.times -= 1;
      for await (const _ of req);
      if (failure.status === 0) return req.socket.destroy(); // no answer at all
      return send(req, res, failure.status, failure.body, failure.contentType ? { "content-type": failure.contentType } : {});
    }
    if (req.method === "GET" && path === "/app/authorize") return authorize(req, res, url);
    if (req.method === "GET" && path === "/") return send(req, res, 200, "<!doctype html><title>Haldenor account</title>", { "content-type": "text/html" });
    if (path.startsWith("/api/")) return api(req, res, path);
    return send(req, res, 404, { error: "not_found" });
  }

  const server = createServer((req, res) => {
    handle(req, res).catch(() => {
      if (!res.headersSent) send(req, res, 500, { error: "server_error" });
      else res.destroy();
    });
  });
  server.on("connection", (socket) => {
    if (offline) return socket.destroy();
    sockets.add(socket);
    socket.on("close", () => sockets.delete(socket));
  });
  await new Promise((resolve, reject) => {
    server.once("error", reject);
    server.listen(0, "127.0.0.1", resolve);
  });
  const origin = `http://127.0.0.1:${server.address().port}`;

  return {
    origin,
    /** Every request received, in order: { method, path, authorization, origin, at (ms since the epoch) }. */
    requests,
    /** The query of the last valid authorize request. */
    get lastAuthorize() {
      return lastAuthorize;
    },
    /** The account that the next authorisation signs in. */
    setUser(user) {
      nextUser = { id: user.id, displayName: user.displayName };
    },
    /** The next authorisation redirects with this error (default "access_denied"). */
    denyNextAuthorize(error = "access_denied") {
      denyNext = error;
    },
    /** Offline: every connection is closed unanswered, open ones at once. */
    setOffline(on) {
      offline = on;
      if (on) for (const s of sockets) s.destroy();
    },
    /**
     * The next `times` requests of that method whose path begins with `path`
     * get this answer (status 0: none): a status, and a body sent as JSON, or
     * a text sent as `contentType` (JSON when absent), such as a proxy's HTML
     * page answered in place of the service's own answer.
     */
    failNext({ method = null, path, status, body = undefined, contentType = null, times = 1 }) {
      failures.push({ method, path, status, body, contentType, times });
    },
    /** Requests whose path begins with `path` are answered `ms` later. */
    delay(path, ms) {
      delays.push({ path, ms });
    },
    /** What the account page's reset does: the vault and every app's settings are gone. */
    resetVault(userId) {
      vaults.delete(userId);
      for (const key of [...settings.keys()]) if (key.startsWith(userId + "|")) settings.delete(key);
    },
    /**
     * Changes one character in the middle of the stored settings envelope's
     * `ct`, as a fault or an attacker on the service's side would.
     */
    tamperSettings(userId, app) {
      const envelope = settings.get(`${userId}|${app}`);
      if (!envelope) throw new Error("no stored settings to tamper with");
      const at = Math.floor(envelope.ct.length / 2);
      const swapped = envelope.ct[at] === "A" ? "B" : "A";
      settings.set(`${userId}|${app}`, { ...envelope, ct: envelope.ct.slice(0, at) + swapped + envelope.ct.slice(at + 1) });
    },
    /** Ends every session of the account: its refresh and access tokens stop working. */
    endSessions(userId) {
      for (const s of sessions.values()) if (s.userId === userId) endSession(s);
    },
    vault(userId) {
      return vaults.get(userId) ?? null;
    },
    settingsOf(userId, app) {
      return settings.get(`${userId}|${app}`) ?? null;
    },
    /** Number of sessions of the account that still work. */
    liveSessions(userId) {
      return [...sessions.values()].filter((s) => s.userId === userId && !s.ended).length;
    },
    close() {
      for (const s of sockets) s.destroy();
      return new Promise((resolve) => server.close(() => resolve()));
    },
  };
}

// Controls over HTTP for tests in another process: POST with a JSON body.
const controlRoutes = {
  "/user": (s, b) => s.setUser(b),
  "/deny-authorize": (s, b) => s.denyNextAuthorize(b.error),
  "/offline": (s, b) => s.setOffline(Boolean(b.on)),
  "/fail": (s, b) => s.failNext(b),
  "/delay": (s, b) => s.delay(b.path, b.ms),
  "/reset-vault": (s, b) => s.resetVault(b.userId),
  "/end-sessions": (s, b) => s.endSessions(b.userId),
  "/tamper-settings": (s, b) => s.tamperSettings(b.userId, b.app),
  "/requests": (s) => s.requests,
  "/state": (s, b) => ({ vault: s.vault(b.userId), settings: s.settingsOf(b.userId, b.app), lastAuthorize: s.lastAuthorize }),
};

async function main() {
  const service = await startAccountService({ expiresIn: Number(process.env.EXPIRES_IN ?? 3600) });
  const control = createServer(async (req, res) => {
    const chunks = [];
    for await (const c of req) chunks.push(c);
    const route = controlRoutes[new URL(req.url, "http://127.0.0.1").pathname];
    if (!route) {
      res.writeHead(404);
      return res.end();
    }
    const answer = route(service, chunks.length ? JSON.parse(Buffer.concat(chunks).toString("utf8")) : {});
    res.writeHead(200, { "content-type": "application/json" });
    res.end(JSON.stringify(answer ?? null));
  });
  await new Promise((resolve) => control.listen(0, "127.0.0.1", resolve));
  process.stdout.write(JSON.stringify({ origin: service.origin, control: `http://127.0.0.1:${control.address().port}` }) + "\n");
  const stop = () => service.close().then(() => process.exit(0));
  process.on("SIGTERM", stop);
  process.on("SIGINT", stop);
}

if (import.meta.url === pathToFileURL(process.argv[1] ?? "").href) main();
