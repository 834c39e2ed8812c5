// Which host the page runs in, written to the root element so that the style
// sheet can make room for a Mac window's buttons in the title bar.
import { isNativeHost } from "../native";
import { rootElement } from "./rootElement";

export type Platform = "macos" | "windows" | "web";

/** Whether the page runs on a Mac (or an iPhone or iPad), in the desktop host or not. */
export function runsOnMac(): boolean {
  const nav = (globalThis as { navigator?: Navigator }).navigator;
  if (!nav) return false;
  const platform = typeof nav.platform === "string" ? nav.platform : "";
  const agent = typeof nav.userAgent === "string" ? nav.userAgent : "";
  return /Mac|iPhone|iPad/.test(platform) || agent.includes("Mac OS");
}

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
