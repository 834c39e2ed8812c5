// The context menu: a list of commands, separators and one level of
// submenus, drawn at the end of the page's body at the pointer and kept inside
// the window. It closes on Escape, a press outside it and any scroll.

import { useEffect, useLayoutEffect, useRef, useState, type ReactNode } from "react";
import { createPortal } from "react-dom";
import type { MenuItemSpec } from "../host/menuItemSpec";
import { placeContextMenu } from "./popoverPlacement";
import "../assets/orvane.css";

export interface ContextMenuProps {
  x: number;
  y: number;
  items: MenuItemSpec[];
  onClose: () => void;
}

const noSubmenu = () => {};

/** The element of one entry; `openSub` and `setOpenSub` track the one open submenu. */
export function renderMenuItem(
  entry: MenuItemSpec,
  index: number,
  openSub: string | null,
  setOpenSub: (id: string | null) => void,
  onClose: () => void,
): ReactNode {
  const key = entry.id ?? `${entry.kind}-${index}`;

  if (entry.kind === "sep") {
    return <div key={key} className="app-context-sep" role="separator" />;
  }

  if (entry.kind === "sub") {
    const subId = entry.id;
    const open = !entry.disabled && openSub === subId;
    return (
      <div
        key={key}
        className="app-context-subwrap"
        onMouseEnter={() => {
          if (!entry.disabled) setOpenSub(subId);
        }}
        onMouseLeave={() => setOpenSub(null)}
      >
        <button
          type="button"
          role="menuitem"
          className="app-context-item has-sub"
          disabled={entry.disabled}
          aria-haspopup="menu"
          aria-expanded={open}
          onClick={() => {
            if (!entry.disabled) setOpenSub(subId);
          }}
        >
          <span>{entry.label}</span>
          <span className="app-context-chevron" aria-hidden="true">
            {"\u203A"}
          </span>
        </button>
        {open && (
          <div className="app-context-submenu" role="menu" aria-label={entry.label}>
            {/* A submenu inside a submenu never opens. */}
            {entry.children.map((child, i) => renderMenuItem(child, i, null, noSubmenu, onClose))}
          </div>
        )}
      </div>
    );
  }

  return (
    <button
      key={key}
      type="button"
      role="menuitem"
      className="app-context-item"
      disabled={entry.disabled}
      onClick={() => {
        if (entry.disabled || !entry.onSelect) return;
        entry.onSelect();
        onClose();
      }}
    >
      <span>{entry.label}</span>
      {entry.shortcut !== undefined && entry.shortcut !== "" && <span className="app-context-shortcut">{entry.shortcut}</span>}
    </button>
  );
}

export function ContextMenu(props: ContextMenuProps) {
  if (typeof document === "undefined") return null;
  return createPortal(<OpenContextMenu {...props} />, document.body);
}

function OpenContextMenu({ x, y, items, onClose }: ContextMenuProps) {
  const ref = useRef<HTMLDivElement>(null);
  const [pos, setPos] = useState({ left: x, top: y });
  const [openSub, setOpenSub] = useState<string | null>(null);
  const closeRef = useRef(onClose);
  closeRef.current = onClose;

  // Before the first paint, and again when the place or the items change.
  useLayoutEffect(() => {
    const el = ref.current;
    if (!el) return;
    const own = el.getBoundingClientRect();
    const next = placeContextMenu(
      x,
      y,
      { width: own.width, height: own.height },
      { width: window.innerWidth, height: window.innerHeight },
    );
    setPos((p) => (p.left === next.left && p.top === next.top ? p : next));
  }, [x, y, items]);

  useEffect(() => {
    const close = () => closeRef.current();
    const onKey = (e: KeyboardEvent) => {
      if (e.key !== "Escape") return;
      e.preventDefault();
      close();
    };
    const onPress = (e: MouseEvent) => {
      const target = e.target as Node | null;
      if (target && ref.current?.contains(target)) return;
      close();
    };
    window.addEventListener("keydown", onKey, true);
    window.addEventListener("mousedown", onPress, true);
    window.addEventListener("scroll", close, true);
    return () => {
      window.removeEventListener("keydown", onKey, true);
      window.removeEventListener("mousedown", onPress, true);
      window.removeEventListener("scroll", close, true);
    };
  }, []);

  return (
    <div
      ref={ref}
      className="app-context-menu"
      role="menu"
      style={{ position: "fixed", zIndex: 10000, left: pos.left, top: pos.top }}
      onContextMenu={(e) => e.preventDefault()}
    >
      {items.map((entry, i) => renderMenuItem(entry, i, openSub, setOpenSub, onClose))}
    </div>
  );
}
