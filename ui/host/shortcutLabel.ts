// How the page writes a shortcut held with Command or Control: with the
// Command sign on a Mac ("⌘D"), the way Linux and Windows write it elsewhere
// ("Ctrl+D").
import { runsOnMac } from "./runsOnMac";

/** The shortcut of Command or Control with the key, as the system writes it. */
export function modShortcut(key: string): string {
  return runsOnMac() ? "\u2318" + key : "Ctrl+" + key;
}
