// The fake account service's own rules that the store's tests do not reach:
// CORS preflights, authorize requests it refuses, a rotated refresh token
// presented again.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { startAccountService, type FakeAccountService } from "../../tests/fakes/account-service.mjs";
import { sha256Base64Url } from "./crypto";

let service: FakeAccountService;
beforeAll(async () => {
  service = await startAccountService({ allowedOrigins: ["tqorvane://localhost"] });
});
afterAll(() => service.close());

const json = (body: unknown) => ({ method: "POST", headers: { "content-type": "application/json" }, body: JSON.stringify(body) });

describe("fake account service", () => {
  it.each([
    ["tqorvane://localhost", "PUT", "authorization, content-type", 204],
    ["tqorvane://localhost", "DELETE", "authorization", 403],
    ["tqorvane://localhost", "GET", "x-other", 403],
    ["https://elsewhere.example", "GET", "authorization", 403],
  ])("preflight from %s for %s with %s answers %i", async (origin, method, headers, status) => {
    const res = await fetch(service.origin + "/api/settings/tq-orvane", {
      method: "OPTIONS",
      headers: { origin, "access-control-request-method": method, "access-control-request-headers": headers },
    });
    expect(res.status).toBe(status);
    if (status === 204) {
      expect(res.headers.get("access-control-allow-origin")).toBe(origin);
      expect(res.headers.get("access-control-allow-headers")).toBe("authorization, content-type");
    }
  });

  it("answers an allowed page origin, and refuses requests without a valid bearer", async () => {
    const res = await fetch(service.origin + "/api/vault", { headers: { origin: "tqorvane://localhost", authorization: "Bearer nope" } });
    expect(res.status).toBe(401);
    expect(res.headers.get("access-control-allow-origin")).toBe("tqorvane://localhost");
  });

  const authorize = (params: Record<string, string>) =>
    fetch(service.origin + "/app/authorize?" + new URLSearchParams(params), { redirect: "manual" });
  const good = {
    app: "tq-orvane",
    redirect_uri: "http://127.0.0.1:5555/callback",
    state: "s",
    code_challenge: "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM",
    code_challenge_method: "S256",
    device: "d",
  };

  it.each([
    ["a redirect off the loopback", { ...good, redirect_uri: "http://example.com:5555/callback" }],
    ["the plain challenge method", { ...good, code_challenge_method: "plain" }],
    ["a missing state", { ...good, state: "" }],
  ])("refuses %s", async (_name, params) => {
    expect((await authorize(params)).status).toBe(400);
  });

  it("ends a session whose rotated refresh token is presented again", async () => {
    const verifier = "dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk";
    expect(await sha256Base64Url(verifier)).toBe(good.code_challenge);
    const code = new URL((await authorize(good)).headers.get("location")!).searchParams.get("code");
    const first = await (await fetch(service.origin + "/api/token", json({ grant_type: "authorization_code", code, code_verifier: verifier, redirect_uri: good.redirect_uri, app: "tq-orvane" }))).json();
    const second = await (await fetch(service.origin + "/api/token", json({ grant_type: "refresh_token", refresh_token: first.refresh_token }))).json();
    expect(second.refresh_token).not.toBe(first.refresh_token);
    const reuse = await fetch(service.origin + "/api/token", json({ grant_type: "refresh_token", refresh_token: first.refresh_token }));
    expect(reuse.status).toBe(400);
    const after = await fetch(service.origin + "/api/token", json({ grant_type: "refresh_token", refresh_token: second.refresh_token }));
    expect(after.status).toBe(400);
    expect(service.liveSessions("user-1")).toBe(0);
  });
});
