// The account's cryptography on the web platform's crypto: random tokens, the
// sync key derived from the sync passphrase, sealed texts and the proof-key
// challenge. Keys live as raw bytes; a cipher key is made afresh for each use.

import { base64UrlDecode, base64UrlEncode } from "./base64url";

/** A text sealed with AES-GCM: base64url of the 12-byte IV and of ciphertext + 16-byte tag. */
export interface SealedText {
  iv: string;
  ct: string;
}

/** The PBKDF2 iteration count written into every new vault. */
export const VAULT_ITERATIONS = 600_000;

/**
 * The largest iteration count accepted from a stored vault. A count far above
 * any real vault's would keep the derivation running for hours.
 */
export const MAX_VAULT_ITERATIONS = 10_000_000;

/**
 * The text sealed as a vault's check. Every application sharing an account's
 * vault must use the same 29 characters, or it can never unlock the vault.
 */
export const VAULT_CHECK_TEXT = "haldenor-sync-vault-check-v1!";

const encoder = new TextEncoder();
const decoder = new TextDecoder("utf-8", { fatal: false });

function subtle(): SubtleCrypto {
  const s = globalThis.crypto?.subtle;
  if (!s) throw new Error("No secure random source");
  return s;
}

function randomBytes(n: number): Uint8Array {
  if (!globalThis.crypto?.getRandomValues) throw new Error("No secure random source");
  return globalThis.crypto.getRandomValues(new Uint8Array(n));
}

// WebCrypto takes views over an ArrayBuffer (not a shared one); a copy gives
// one whatever the source.
function buffer(bytes: Uint8Array): Uint8Array<ArrayBuffer> {
  return new Uint8Array(bytes);
}

/** Base64url of n fresh random bytes. */
export async function randomToken(n: number): Promise<string> {
  return base64UrlEncode(randomBytes(n));
}

/**
 * The 32-byte sync key: PBKDF2-HMAC-SHA-256 over the passphrase in Unicode
 * NFKC (UTF-8, neither trimmed nor case-folded) with the base64url salt.
 * Fails when the count is above MAX_VAULT_ITERATIONS.
 */
export async function deriveVaultKey(passphrase: string, salt: string, iterations: number): Promise<Uint8Array> {
  if (Number(iterations) > MAX_VAULT_ITERATIONS) throw new RangeError("Iteration count too large");
  const material = await subtle().importKey("raw", buffer(encoder.encode(passphrase.normalize("NFKC"))), "PBKDF2", false, [
    "deriveBits",
  ]);
  const bits = await subtle().deriveBits(
    { name: "PBKDF2", hash: "SHA-256", salt: buffer(base64UrlDecode(salt)), iterations },
    material,
    256,
  );
  return new Uint8Array(bits);
}

/** A non-extractable AES-GCM key for encrypting and decrypting. */
export function importAesKey(key: Uint8Array): Promise<CryptoKey> {
  return subtle().importKey("raw", buffer(key), { name: "AES-GCM" }, false, ["encrypt", "decrypt"]);
}

/** Seals a text under the key, bound to the additional-data text; a fresh IV every call. */
export async function encryptText(key: Uint8Array, plaintext: string, additionalData: string): Promise<SealedText> {
  const iv = randomBytes(12);
  const cipherKey = await importAesKey(key);
  const ct = await subtle().encrypt(
    { name: "AES-GCM", iv: buffer(iv), additionalData: buffer(encoder.encode(additionalData)), tagLength: 128 },
    cipherKey,
    buffer(encoder.encode(plaintext)),
  );
  return { iv: base64UrlEncode(iv), ct: base64UrlEncode(ct) };
}

/**
 * Opens a sealed text. Fails for a wrong key, other additional data, any
 * changed byte or malformed base64url.
 */
export async function decryptText(key: Uint8Array, sealed: SealedText, additionalData: string): Promise<string> {
  const iv = base64UrlDecode(sealed.iv);
  const ct = base64UrlDecode(sealed.ct);
  const cipherKey = await importAesKey(key);
  const plain = await subtle().decrypt(
    { name: "AES-GCM", iv: buffer(iv), additionalData: buffer(encoder.encode(additionalData)), tagLength: 128 },
    cipherKey,
    buffer(ct),
  );
  return decoder.decode(plain);
}

/** Base64url of the SHA-256 digest of the text's UTF-8 bytes: the S256 challenge of a verifier. */
export async function sha256Base64Url(text: string): Promise<string> {
  return base64UrlEncode(await subtle().digest("SHA-256", buffer(encoder.encode(text))));
}
