// The page's SVG text made a few elements at a time, with pauses between
// them in which the page answers: a page of many objects takes longer to
// write than a frame lasts.
import type { Page } from "../model/document";
import { framePacer } from "./nextFrame";
import { svgLines } from "./svg";
import type { SvgOptions } from "./svg";

/** Lines joined at a time: joining every line of a large page at once takes longer than a frame. */
const JOIN_LINES = 1000;

/** The same text as `pageToSvg`, made between frames. */
export async function pageToSvgPaced(page: Page, options: SvgOptions = {}): Promise<string> {
  const pause = framePacer();
  const parts: string[] = [];
  let lines: string[] = [];
  for (const line of svgLines(page, options)) {
    lines.push(line);
    if (lines.length === JOIN_LINES) {
      parts.push(lines.join("\n"));
      lines = [];
    }
    await pause();
  }
  if (lines.length > 0) parts.push(lines.join("\n"));
  const svg = parts.join("\n");
  // Joining the text of a large page takes some milliseconds: whatever comes
  // next starts after a pause when one is due, not on top of them.
  await pause();
  return svg;
}
