// Whether the page runs on a Mac, where shortcuts are written with the Command sign
// and the window's buttons lie over the page.

/** Whether the page runs on a Mac (or an iPhone or iPad), in the desktop host or not. */
export function runsOnMac(): boolean {
  const nav = (globalThis as { navigator?: Navigator }).navigator;
  if (!nav) return false;
  const platform = typeof nav.platform === "string" ? nav.platform : "";
  const agent = typeof nav.userAgent === "string" ? nav.userAgent : "";
  return /Mac|iPhone|iPad/.test(platform) || agent.includes("Mac OS");
}
