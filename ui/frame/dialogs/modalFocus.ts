// Keyboard focus for modal dialogs: a dialog takes the focus when it opens,
// keeps Tab and Shift+Tab among its own controls, and gives the focus back to
// where it was when it closes. Of several open dialogs, the one opened last
// holds the focus.
import { useLayoutEffect } from "react";
import type { RefObject } from "react";

const FOCUSABLE =
  'button:not([disabled]), [href], input:not([disabled]):not([type="hidden"]), select:not([disabled]), textarea:not([disabled]), [tabindex]:not([tabindex="-1"])';

/** The open dialogs' panels, the one opened last at the end. */
const openPanels: HTMLElement[] = [];

/** The controls inside the panel that Tab visits, in document order. */
export function focusableIn(panel: HTMLElement): HTMLElement[] {
  return Array.from(panel.querySelectorAll<HTMLElement>(FOCUSABLE)).filter((el) => !el.hasAttribute("inert") && el.getClientRects().length > 0);
}

/**
 * The element Tab (or Shift+Tab) moves to from `current` among `items`, wrapping at
 * both ends; the first (or last) when `current` is none of them.
 */
export function nextInCycle<T>(items: readonly T[], current: T | null, backwards: boolean): T | null {
  if (items.length === 0) return null;
  const i = current === null ? -1 : items.indexOf(current);
  if (i < 0) return backwards ? items[items.length - 1] : items[0];
  const n = items.length;
  return items[(i + (backwards ? n - 1 : 1)) % n];
}

function onTab(e: KeyboardEvent) {
  if (e.key !== "Tab" || e.defaultPrevented) return;
  const panel = openPanels[openPanels.length - 1];
  if (!panel) return;
  e.preventDefault();
  const active = document.activeElement instanceof HTMLElement ? document.activeElement : null;
  const next = nextInCycle(focusableIn(panel), active, e.shiftKey);
  (next ?? panel).focus();
}

/**
 * Makes the panel modal for the keyboard while it is shown. When nothing
 * inside it has the focus after its children were laid out, the element marked
 * `data-autofocus` takes it, or else the panel itself.
 */
export function useModalFocus(panelRef: RefObject<HTMLElement | null>): void {
  useLayoutEffect(() => {
    const panel = panelRef.current;
    if (!panel) return;
    const before = document.activeElement instanceof HTMLElement ? document.activeElement : null;
    if (!panel.contains(document.activeElement)) {
      const preferred = panel.querySelector<HTMLElement>("[data-autofocus]");
      (preferred ?? panel).focus();
    }
    if (openPanels.length === 0) document.addEventListener("keydown", onTab, true);
    openPanels.push(panel);
    return () => {
      const i = openPanels.indexOf(panel);
      if (i >= 0) openPanels.splice(i, 1);
      if (openPanels.length === 0) document.removeEventListener("keydown", onTab, true);
      // Back to where the focus was, unless it has moved on to another place meanwhile.
      const now = document.activeElement;
      const lost = now === null || now === document.body || panel.contains(now) || !now.isConnected;
      if (lost && before && before.isConnected) before.focus();
    };
  }, [panelRef]);
}
