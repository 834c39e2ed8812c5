// The first-run tips and the flag that records that they were seen.

import { SETTINGS_KEYS, writeTextSetting } from "../../host/settings";

export interface Tip {
  title: string;
  body: string;
}

export const TIPS: readonly Tip[] = [
  {
    title: "Start from a template",
    body: "File > New from Template has an org chart, a process flow, a recruiting pipeline, and a mind map. Each one is ready to edit.",
  },
  {
    title: "Connect shapes and they stay attached",
    body: "Choose the connector tool, click one shape, then click another. When you move a shape, the line stays with it. Use straight, elbow, or curved lines.",
  },
  {
    title: "Let the diagram tidy itself",
    body: "Select a set of connected shapes and choose Arrange > Auto-Layout. Flowcharts can run top to bottom or left to right. Mind maps fan out from the center.",
  },
  {
    title: "Export when you are done",
    body: "Save your work as a .tqorvane file, and export a page to PNG, SVG, or PDF to share it.",
  },
];

export const TIPS_SEEN_KEY = SETTINGS_KEYS.tipsSeen;

/**
 * True unless the tips were marked seen. When the store cannot be read the
 * answer is false, so a broken store never shows the tips at every start.
 */
export function tipsNotSeen(): boolean {
  try {
    const s = (globalThis as { localStorage?: Storage }).localStorage;
    if (!s) return false;
    return s.getItem(TIPS_SEEN_KEY) !== "1";
  } catch {
    return false;
  }
}

/** Records that the tips were seen; a failure only means they show again next start. */
export function markTipsSeen(): void {
  writeTextSetting(TIPS_SEEN_KEY, "1");
}
