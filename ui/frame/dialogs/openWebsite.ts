// Opens an address in the system browser: through the desktop host's opener
// when there is one, otherwise (or when that fails) in a new browser window.

import { isNativeHost, openUrl } from "../native";

export async function openWebsite(url: string): Promise<void> {
  if (isNativeHost()) {
    try {
      await openUrl(url);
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
