// The web view's own print operation in the desktop host.
import { invoke } from "./bridge";

/** What the system's print dialog opens with. */
export interface PrintRequest {
  /** The paper's orientation, the page rule's: the web view does not turn the paper by it. */
  orientation: "portrait" | "landscape";
  /** The file that printing to a file proposes: a name, in a folder when it names one. */
  defaultPath: string;
}

/** Prints the web view's content through the system's print dialog. */
export async function printWebView(request: PrintRequest): Promise<void> {
  await invoke<null>("plugin:webview|print", { orientation: request.orientation, defaultPath: request.defaultPath });
}
