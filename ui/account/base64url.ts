// Base64url without padding (RFC 4648, URL-safe alphabet): the form of every
// byte string that crosses the wire or the keychain.

/** Encodes bytes as base64url text without '=' padding. */
export function base64UrlEncode(bytes: Uint8Array | ArrayBuffer): string {
  const view = bytes instanceof Uint8Array ? bytes : new Uint8Array(bytes);
  let binary = "";
  for (let i = 0; i < view.length; i += 0x8000) {
    binary += String.fromCharCode(...view.subarray(i, i + 0x8000));
  }
  return btoa(binary).replace(/\+/g, "-").replace(/\//g, "_").replace(/=+$/, "");
}

/**
 * Decodes base64url text, with or without its padding. Throws on text that is
 * not Base64 (including a length that leaves one character over).
 */
export function base64UrlDecode(text: string): Uint8Array {
  const standard = text.replace(/-/g, "+").replace(/_/g, "/");
  const pad = ["", "===", "==", "="][standard.length % 4];
  const binary = atob(standard + pad);
  const out = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i++) out[i] = binary.charCodeAt(i);
  return out;
}
