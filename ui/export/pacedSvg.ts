// The page's SVG text made a few elements at a time, with pauses between
// them in which the page answers: a page of many objects takes longer to
// write than a frame lasts.
import type { Page } from "../model/document";
import { framePacer } from "./nextFrame";
import { svgLines } from "./svg";
import type { SvgOptions } from "./svg";

/** The same text as `pageToSvg`, made between frames. */
export async function pageToSvgPaced(page: Page, options: SvgOptions = {}): Promise<string> {
  const pause = framePacer();
  const lines: string[] = [];
  for (const line of svgLines(page, options)) {
    lines.push(line);
    await pause();
  }
  return lines.join("\n");
}
