// Text to the bytes of a file.

const encoder = new TextEncoder();

/** The text's bytes in UTF-8. */
export function utf8Bytes(text: string): Uint8Array {
  return encoder.encode(text);
}
