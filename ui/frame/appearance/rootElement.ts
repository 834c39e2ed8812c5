// The page's root element, through whose attributes the code drives the style
// sheet; null where there is no page (unit tests, workers).
export function rootElement(): HTMLElement | null {
  const d = (globalThis as { document?: Document }).document;
  return d?.documentElement ?? null;
}
