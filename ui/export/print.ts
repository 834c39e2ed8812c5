// Printing: the page's SVG laid on a hidden print sheet that the print style
// sheet shows alone, then the window's print operation (the host's web-view
// print in the desktop host, the browser's own print in a web page).
import { isNativeHost } from "../host/bridge";
import { printWebView } from "../host/printWebView";
import { framePacer } from "./nextFrame";
import { svgBodyRuns } from "./raster";

export const PRINT_SHEET_ID = "print-sheet";

export type PrintOrientation = "portrait" | "landscape";

/** Portrait when the first view box is taller than wide; landscape otherwise, unreadable view boxes included. */
export function printOrientation(svg: string): PrintOrientation {
  const m = /\sviewBox\s*=\s*(?:"([^"]*)"|'([^']*)')/i.exec(svg);
  if (!m) return "landscape";
  const parts = (m[1] ?? m[2]).trim().split(/[\s,]+/);
  const w = Number(parts[2]);
  const h = Number(parts[3]);
  return parts.length >= 4 && parts[2] !== "" && parts[3] !== "" && Number.isFinite(w) && Number.isFinite(h) && h > w
    ? "portrait"
    : "landscape";
}

const LEADING_DECLARATION = /^\s*<\?xml\b[^?]*(?:\?(?!>)[^?]*)*\?>\s*/i;
const SVG_START = /<svg\b((?:[^>"']|"[^"]*"|'[^']*')*?)(\/?)>/i;
const SIZE_ATTRIBUTES = /\s+(?:width|height|preserveAspectRatio)\s*=\s*(?:"[^"]*"|'[^']*'|[^\s>"']+)/gi;

/**
 * The SVG prepared for inline use: without its XML declaration, its size
 * attributes replaced by centred, proportional scaling, labelled as an image.
 * The view box stays, so the drawing scales to its container.
 */
export function inlineSvg(svg: string): string {
  const text = svg.replace(LEADING_DECLARATION, "");
  return text.replace(SVG_START, (_tag, attributes: string, selfClosing: string) => {
    const kept = attributes.replace(SIZE_ATTRIBUTES, "").trimEnd();
    return `<svg${kept} preserveAspectRatio="xMidYMid meet" role="img" aria-label="Diagram"${selfClosing}>`;
  });
}

/** Characters of the drawing's text added to the sheet at a time. */
const SHEET_RUN_CHARS = 64 * 1024;

/**
 * Creates the print sheet on first use and fills it with the drawing; answers
 * the sheet. Its orientation picks the page rule of the print style sheet,
 * which stays as it is. A large drawing is added a run of its elements at a
 * time, with pauses between them in which the page answers.
 */
export async function mountPrintSheet(doc: Document, svg: string): Promise<HTMLElement> {
  const orientation = printOrientation(svg);
  let sheet = doc.getElementById(PRINT_SHEET_ID);
  if (!sheet) {
    sheet = doc.createElement("div");
    sheet.id = PRINT_SHEET_ID;
    sheet.setAttribute("aria-hidden", "true");
    doc.body.appendChild(sheet);
  }
  sheet.setAttribute("data-orientation", orientation);
  // The text comes from the SVG writer, which escapes every document text.
  const parts = svg.length > SHEET_RUN_CHARS ? await svgBodyRuns(svg, SHEET_RUN_CHARS) : null;
  if (!parts) {
    sheet.innerHTML = inlineSvg(svg);
    return sheet;
  }
  sheet.innerHTML = inlineSvg(`${parts.head}\n</svg>`);
  const drawing = sheet.firstElementChild;
  const pause = framePacer();
  for (const run of parts.runs) {
    // Parsed inside the svg element, as its own children.
    drawing?.insertAdjacentHTML("beforeend", run);
    await pause();
  }
  return sheet;
}

function nextFrame(win: Window): Promise<void> {
  return new Promise((resolve) => win.requestAnimationFrame(() => resolve()));
}

/**
 * Mounts the print sheet, lets it be laid out for two frames, then asks the
 * window to print. In the desktop host the print dialog opens with the paper
 * turned as the page rule says and proposes `pdfPath` for printing to a file.
 */
export async function printSvg(svg: string, win: Window = window, pdfPath = "Diagram.pdf"): Promise<void> {
  await mountPrintSheet(win.document, svg);
  await nextFrame(win);
  await nextFrame(win);
  if (isNativeHost()) await printWebView({ orientation: printOrientation(svg), defaultPath: pdfPath });
  else win.print();
}
