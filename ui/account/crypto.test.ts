// Vectors computed outside the page: PBKDF2 with Python's hashlib.pbkdf2_hmac
// (the first two are the PBKDF2-HMAC-SHA256 vectors of RFC 7914, cut to 32
// bytes), AES-GCM with the `cryptography` package's AESGCM, and the PKCE
// example of RFC 7636 appendix B.
import { afterEach, describe, expect, it, vi } from "vitest";
import { base64UrlDecode, base64UrlEncode } from "./base64url";
import {
  decryptText,
  deriveVaultKey,
  encryptText,
  MAX_VAULT_ITERATIONS,
  randomToken,
  sha256Base64Url,
  VAULT_CHECK_TEXT,
} from "./crypto";

const hex = (b: Uint8Array) => Array.from(b, (x) => x.toString(16).padStart(2, "0")).join("");
const range = (from: number, n: number) => Uint8Array.from({ length: n }, (_, i) => from + i);

afterEach(() => vi.restoreAllMocks());

describe("base64url", () => {
  it("uses the URL-safe alphabet without padding, and nothing for no bytes", () => {
    expect(base64UrlEncode(new Uint8Array())).toBe("");
    expect(base64UrlEncode(Uint8Array.from([0xfb, 0xff, 0xbf]))).toBe("-_-_");
    expect(base64UrlEncode(Uint8Array.from([0xff]))).toBe("_w");
    expect(base64UrlEncode(Uint8Array.from([0xff, 0xfe]).buffer)).toBe("__4");
  });

  it("decodes what it encoded for every length, with or without the padding put back", () => {
    for (let n = 0; n <= 70; n++) {
      const bytes = range(256 - n, n).map((b) => b & 0xff);
      const text = base64UrlEncode(bytes);
      expect(text).not.toMatch(/[+/=]/);
      const padded = text + "=".repeat((4 - (text.length % 4)) % 4);
      expect(base64UrlDecode(text)).toEqual(bytes);
      expect(base64UrlDecode(padded)).toEqual(bytes);
      if (padded.length - text.length === 2) expect(base64UrlDecode(text + "=")).toEqual(bytes);
    }
  });

  it.each(["a", "abcde", "ab*c", "a=bc"])("refuses %j", (text) => {
    expect(() => base64UrlDecode(text)).toThrow();
  });

  it("random tokens have the lengths of a verifier, a state and a salt", async () => {
    const [v, s1, s2] = await Promise.all([randomToken(48), randomToken(16), randomToken(16)]);
    expect(v).toMatch(/^[A-Za-z0-9_-]{64}$/);
    expect(s1).toMatch(/^[A-Za-z0-9_-]{22}$/);
    expect(s1).not.toBe(s2);
  });
});

describe("deriveVaultKey", () => {
  it.each([
    ["passwd", "c2FsdA", 1, "55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc"],
    ["Password", "TmFDbA", 80000, "4ddcd8f60b98be21830cee5ef22701f9641a4418d04c0414aeff08876b34ab56"],
    ["correct horse battery", "AAECAwQFBgcICQoLDA0ODw", 600000, "bb06c8c0b1dd5bfd4e40f4e297a2d0e64da7ef94b4b8ec20989021c8b41536ad"],
    ["caf\u00e9 cr\u00e8me \uff21", "ZGVmZ2hpamtsbW5vcHFycw", 1000, "9a9049047305f1daad8643da618c1da00f5ce2ec154c6848795d64f23f9ac31c"],
  ])("%j with salt %s and %i iterations", async (pass, salt, iterations, expected) => {
    const key = await deriveVaultKey(pass, salt, iterations);
    expect(hex(key)).toBe(expected);
    expect(base64UrlEncode(key)).toHaveLength(43);
  });

  it("normalises to NFKC but neither trims nor folds case", async () => {
    const salt = "AAECAwQFBgcICQoLDA0ODw";
    const key = (p: string) => deriveVaultKey(p, salt, 1000).then(hex);
    const base = await key("caf\u00e9 passphrase");
    expect(await key("cafe\u0301 passphrase")).toBe(base);
    // Compatibility forms: the fullwidth A of the vector above is a plain A.
    expect(await key("caf\u00e9 p\uff41ssphrase")).toBe(base);
    expect(await key("Caf\u00e9 passphrase")).not.toBe(base);
    expect(await key("caf\u00e9 passphrase ")).not.toBe(base);
  });

  it("refuses an iteration count above the upper bound without deriving", async () => {
    const spy = vi.spyOn(globalThis.crypto.subtle, "deriveBits");
    await expect(deriveVaultKey("x", "c2FsdA", MAX_VAULT_ITERATIONS + 1)).rejects.toThrow(RangeError);
    await expect(deriveVaultKey("x", "c2FsdA", 2 ** 32 - 1)).rejects.toThrow(RangeError);
    expect(spy).not.toHaveBeenCalled();
  });

  it("fails for a malformed salt", async () => {
    await expect(deriveVaultKey("x", "a", 1)).rejects.toThrow();
  });
});

describe("sealed texts", () => {
  const key = range(0, 32);
  const iv = range(200, 12);
  const vectors = [
    [
      '{"prefs":{"tqorvane.appearance":"dark"},"changedAt":1}',
      "user-1|tq-orvane",
      "aloRqeOqiAJORz3Kb2mZYoHpiYZlG9hBjNtaj7n0idPu6EvU-T1XhhCcLMbecGSEnsU5grVwKskE45WKaI7Zz-ZV1u_bwA",
    ],
    ["", "check|u", "q6nWWuyn3i8bWUd1XrvW7g"],
    ["\u00e9\u{1F600}", "", "0tGRRB5MP_mev7ZNCniB52PyY37F6w"],
  ] as const;

  it.each(vectors)("%j with additional data %j seals and opens like the reference", async (plain, aad, ct) => {
    expect(await decryptText(key, { iv: "yMnKy8zNzs_Q0dLT", ct }, aad)).toBe(plain);
    vi.spyOn(globalThis.crypto, "getRandomValues").mockImplementation(((a: Uint8Array) => {
      a.set(iv);
      return a;
    }) as never);
    expect(await encryptText(key, plain, aad)).toEqual({ iv: "yMnKy8zNzs_Q0dLT", ct });
  });

  it("draws a new IV every time", async () => {
    const a = await encryptText(key, VAULT_CHECK_TEXT, "check|u");
    const b = await encryptText(key, VAULT_CHECK_TEXT, "check|u");
    expect(a.iv).toHaveLength(16);
    expect(a.iv).not.toBe(b.iv);
    expect(a.ct).not.toBe(b.ct);
    expect(await decryptText(key, b, "check|u")).toBe(VAULT_CHECK_TEXT);
  });

  it("fails to open with another key, other additional data, a changed byte or a malformed text", async () => {
    const sealed = await encryptText(key, "secret settings", "u|tq-orvane");
    const flipped = base64UrlDecode(sealed.ct);
    flipped[3] ^= 1;
    const attempts = [
      () => decryptText(range(1, 32), sealed, "u|tq-orvane"),
      () => decryptText(key, sealed, "u|tq-varden"),
      () => decryptText(key, { ...sealed, ct: base64UrlEncode(flipped) }, "u|tq-orvane"),
      () => decryptText(key, { ...sealed, iv: "a" }, "u|tq-orvane"),
    ];
    for (const attempt of attempts) await expect(attempt()).rejects.toBeDefined();
  });

  it("replaces invalid UTF-8 in an opened text", async () => {
    const sealed = await sealBytes(key, iv, Uint8Array.from([0x41, 0xff]));
    expect(await decryptText(key, sealed, "")).toBe("A\ufffd");
  });
});

describe("sha256Base64Url", () => {
  it.each([
    ["dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk", "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM"],
    ["AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8gISIjJCUmJygpKissLS4v", "kLfxiTSrox_ke7yPyjvQYBZ97Vxt2KfwU9deyoPONcI"],
  ])("the S256 challenge of %s", async (verifier, challenge) => {
    expect(await sha256Base64Url(verifier)).toBe(challenge);
  });
});

// Seals raw bytes directly with the platform, for plaintexts that are not text.
async function sealBytes(key: Uint8Array, iv: Uint8Array, plain: Uint8Array) {
  const k = await crypto.subtle.importKey("raw", key.slice().buffer, "AES-GCM", false, ["encrypt"]);
  const ct = await crypto.subtle.encrypt({ name: "AES-GCM", iv: iv.slice().buffer }, k, plain.slice().buffer);
  return { iv: base64UrlEncode(iv), ct: base64UrlEncode(ct) };
}
