// The interface font stack as this machine draws it. The style sheet names one
// stack for every system, and most of its families are missing on any given
// one. In the desktop host the shell says which families draw with a face of
// their own here, and the root element then carries only those: the web view
// otherwise looks up each missing family again for every size and weight the
// page uses, which doubled the window's first layout. Every text keeps the face
// the whole stack gives it.
import { rootElement } from "./rootElement";

export const INTERFACE_FONT = "--font-ui";

/** One family of a font-family list: as written, and its name. */
export interface FontFamilyToken {
  text: string;
  name: string;
}

/**
 * The families of a CSS font-family list, split at the commas outside quotes;
 * a quoted name loses its quotes, an unquoted one (a generic family among them)
 * has its inner spaces collapsed.
 */
export function fontFamilyTokens(value: string): FontFamilyToken[] {
  const parts: string[] = [];
  let current = "";
  let quote: string | null = null;
  for (let i = 0; i < value.length; i++) {
    const c = value[i];
    if (quote) {
      if (c === "\\" && i + 1 < value.length) current += c + value[++i];
      else {
        if (c === quote) quote = null;
        current += c;
      }
    } else if (c === '"' || c === "'") {
      quote = c;
      current += c;
    } else if (c === ",") {
      parts.push(current);
      current = "";
    } else current += c;
  }
  parts.push(current);
  return parts
    .map((part) => part.trim())
    .filter((text) => text !== "")
    .map((text) => {
      const quoted = /^(["'])(.*)\1$/s.exec(text);
      const name = quoted ? quoted[2].replace(/\\(.)/gs, "$1") : text.replace(/\s+/g, " ");
      return { text, name };
    });
}

/**
 * Narrows the root element's interface font to the families that `distinct`
 * keeps (the shell's answer for this machine). The style sheet's stack stays as
 * it is when the answer fails or keeps every family; an answer that keeps none
 * of them, or names others, changes nothing either.
 */
export async function fitInterfaceFont(distinct: (families: string[]) => Promise<string[]>): Promise<void> {
  const root = rootElement();
  if (!root) return;
  const tokens = fontFamilyTokens(getComputedStyle(root).getPropertyValue(INTERFACE_FONT));
  if (tokens.length < 2) return;
  let kept: Set<string>;
  try {
    kept = new Set(await distinct(tokens.map((t) => t.name)));
  } catch {
    return;
  }
  const fitted = tokens.filter((t) => kept.has(t.name));
  if (fitted.length === 0 || fitted.length === tokens.length) return;
  root.style.setProperty(INTERFACE_FONT, fitted.map((t) => t.text).join(", "));
}
