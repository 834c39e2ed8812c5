// Where a popup goes next to its anchor: below it when it fits there or when
// there is at least as much room below as above, otherwise above; then kept
// inside the viewport, with the left edge winning over the right.

export interface AnchorRect {
  left: number;
  top: number;
  right: number;
  bottom: number;
}

export interface Size {
  width: number;
  height: number;
}

export type PopoverAlign = "start" | "end";

/** Left and top of the popup in viewport pixels. */
export function placePopover(
  anchor: AnchorRect,
  popup: Size,
  viewport: Size,
  align: PopoverAlign = "start",
  gap = 4,
  margin = 8,
): { left: number; top: number } {
  const spaceBelow = viewport.height - margin - (anchor.bottom + gap);
  const spaceAbove = anchor.top - gap - margin;

  let top: number;
  if (popup.height <= spaceBelow || spaceBelow >= spaceAbove) {
    top = anchor.bottom + gap;
    if (top + popup.height > viewport.height - margin) {
      top = Math.max(margin, viewport.height - margin - popup.height);
    }
  } else {
    top = anchor.top - gap - popup.height;
    if (top < margin) top = margin;
  }

  let left = align === "end" ? anchor.right - popup.width : anchor.left;
  if (left + popup.width > viewport.width - margin) left = viewport.width - margin - popup.width;
  if (left < margin) left = margin;

  return { left, top };
}

/**
 * Where a context menu of the given size opened at (x, y) goes: never right of
 * or below the pointer, and at least 8 pixels inside the window.
 */
export function placeContextMenu(x: number, y: number, menu: Size, viewport: Size): { left: number; top: number } {
  return {
    left: Math.min(x, Math.max(8, viewport.width - menu.width - 8)),
    top: Math.min(y, Math.max(8, viewport.height - menu.height - 8)),
  };
}
