// Which host the page runs in, written to the root element so that the style
// sheet can make room for a Mac window's buttons in the title bar.
import { isNativeHost } from "../../host/bridge";
import { runsOnMac } from "../../host/runsOnMac";
import { rootElement } from "./rootElement";

export type Platform = "macos" | "windows" | "web";

/**
 * "web" without the desktop host; "macos" in the host on a Mac; "windows" in
 * the host anywhere else (Linux included: only a Mac lays its window buttons
 * over the page).
 */
export function detectPlatform(): Platform {
  const nav = (globalThis as { navigator?: Navigator }).navigator;
  if (!isNativeHost() || !nav) return "web";
  return runsOnMac() ? "macos" : "windows";
}

export function applyPlatform(): Platform {
  const platform = detectPlatform();
  rootElement()?.setAttribute("data-platform", platform);
  return platform;
}
