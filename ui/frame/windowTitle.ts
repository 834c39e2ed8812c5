// The page title, which the desktop window's title follows: the document's
// file name, an em dash and the product's name.
import { PRODUCT_NAME } from "./dialogs/identity";

export { PRODUCT_NAME };
export { APP_VERSION } from "../model/document";

/** "<name> — TQ Orvane", the name trimmed, or "Untitled" when it is missing or blank. */
export function windowTitle(fileName: string | null | undefined): string {
  const name = (fileName ?? "").trim();
  return `${name === "" ? "Untitled" : name} \u2014 ${PRODUCT_NAME}`;
}
