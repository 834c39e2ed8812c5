// Opens an address in the system browser: through the desktop host's opener
// when there is one, otherwise (or when that fails) in a new browser window.

let hostOpener: ((url: string) => Promise<void>) | null = null;

/** Sets how the desktop host opens an address in the system browser. */
export function setWebsiteOpener(opener: ((url: string) => Promise<void>) | null): void {
  hostOpener = opener;
}

export async function openWebsite(url: string): Promise<void> {
  if (hostOpener) {
    try {
      await hostOpener(url);
      return;
    } catch {
      // Fall back to a browser window.
    }
  }
  try {
    window.open(url, "_blank", "noopener,noreferrer");
  } catch {
    // Nothing more to try; not reported.
  }
}
