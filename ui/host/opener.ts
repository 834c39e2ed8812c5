// Handing a link or a file over to the system: the browser, the mail program, the file manager.
import { invoke, isNativeHost } from "./bridge";

/** Opens a mailto:, tel:, http: or https: URL in the system's handler. */
export async function openUrl(url: string): Promise<void> {
  await invoke<null>("plugin:opener|open_url", { url });
}

/** Shows a file in its folder in the file manager. */
export async function revealItemInDir(path: string): Promise<void> {
  await invoke<null>("plugin:opener|reveal_item_in_dir", { path });
}

/** Opens an address in the system browser: through the opener in the desktop host, otherwise (or when that fails) in a new browser window. */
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
