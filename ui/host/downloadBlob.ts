// Hands bytes to the user as a download: the plain web page's way of saving.

/** Downloads the bytes under the name with the media type; the temporary address is released at once. */
export function downloadBlob(name: string, bytes: Uint8Array, mimeType: string): void {
  const blob = new Blob([bytes as BlobPart], { type: mimeType });
  const url = URL.createObjectURL(blob);
  try {
    const a = document.createElement("a");
    a.href = url;
    a.download = name;
    a.click();
  } finally {
    URL.revokeObjectURL(url);
  }
}
