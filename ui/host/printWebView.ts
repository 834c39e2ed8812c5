// The web view's own print operation in the desktop host.
import { invoke } from "./bridge";

/** Prints the web view's content through the system's print dialog. */
export async function printWebView(): Promise<void> {
  await invoke<null>("plugin:webview|print");
}
