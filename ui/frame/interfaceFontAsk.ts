// The desktop host's answer on the interface font, asked for as the page's first
// module runs: the main module imports this one before anything else, so the
// shell answers while the rest of the page's modules are still being set up.
import { fitInterfaceFont } from "./appearance/interfaceFont";
import { distinctFontFamilies } from "../host/fonts";
import { isNativeHost } from "../host/bridge";

const fitting: Promise<void> = isNativeHost() ? fitInterfaceFont(distinctFontFamilies) : Promise.resolve();

/**
 * Resolves once the interface font is fitted to the machine, or after `waitMs`
 * at most: an answer that comes later still applies when it comes.
 */
export function interfaceFontFitted(waitMs: number): Promise<void> {
  return Promise.race([fitting, new Promise<void>((done) => setTimeout(done, waitMs))]);
}
