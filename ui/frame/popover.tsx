// A popup anchored to an element, drawn at the end of the page's body so that
// no clipping box of the component tree cuts it off. It is invisible until it
// has measured itself, so it never flashes at a wrong place.

import { useEffect, useLayoutEffect, useRef, useState, type CSSProperties, type ReactNode } from "react";
import { createPortal } from "react-dom";
import { placePopover, type PopoverAlign } from "./popoverPlacement";
import "../assets/orvane.css";

export interface PopoverProps {
  open: boolean;
  anchor: HTMLElement | null;
  onClose: () => void;
  children?: ReactNode;
  className?: string;
  align?: PopoverAlign;
  role?: string;
  ariaLabel?: string;
  style?: CSSProperties;
}

interface Placement {
  left: number;
  top: number;
  measured: boolean;
}

const UNMEASURED: Placement = { left: 0, top: 0, measured: false };

export function Popover(props: PopoverProps) {
  if (!props.open || typeof document === "undefined") return null;
  return createPortal(<OpenPopover {...props} />, document.body);
}

function OpenPopover({ anchor, onClose, children, className, align = "start", role, ariaLabel, style }: PopoverProps) {
  const ref = useRef<HTMLDivElement>(null);
  const [place, setPlace] = useState<Placement>(UNMEASURED);
  const closeRef = useRef(onClose);
  closeRef.current = onClose;

  const measure = () => {
    const el = ref.current;
    if (!el || !anchor) return;
    const a = anchor.getBoundingClientRect();
    // The exact (fractional) size, so that an "end" popup lines up with its anchor to the pixel.
    const own = el.getBoundingClientRect();
    const next = placePopover(
      { left: a.left, top: a.top, right: a.right, bottom: a.bottom },
      { width: own.width, height: own.height },
      { width: window.innerWidth, height: window.innerHeight },
      align,
    );
    setPlace((p) => (p.measured && p.left === next.left && p.top === next.top ? p : { ...next, measured: true }));
  };
  const measureRef = useRef(measure);
  measureRef.current = measure;

  // Before each paint after opening, and when the alignment, anchor or content changes.
  useLayoutEffect(() => {
    measureRef.current();
  }, [align, anchor, children]);

  useEffect(() => {
    const replace = () => measureRef.current();
    const onKey = (e: KeyboardEvent) => {
      if (e.key !== "Escape") return;
      e.preventDefault();
      closeRef.current();
    };
    const onPress = (e: MouseEvent) => {
      const target = e.target as Node | null;
      if (target && ref.current?.contains(target)) return;
      // A press on the anchor is left to the anchor's own click handling.
      if (target && anchor?.contains(target)) return;
      closeRef.current();
    };
    window.addEventListener("resize", replace);
    window.addEventListener("scroll", replace, true);
    window.addEventListener("keydown", onKey, true);
    window.addEventListener("mousedown", onPress, true);
    return () => {
      window.removeEventListener("resize", replace);
      window.removeEventListener("scroll", replace, true);
      window.removeEventListener("keydown", onKey, true);
      window.removeEventListener("mousedown", onPress, true);
    };
  }, [anchor]);

  return (
    <div
      ref={ref}
      className={className ? `floating-menu ${className}` : "floating-menu"}
      role={role}
      aria-label={ariaLabel}
      style={{
        ...style,
        position: "fixed",
        zIndex: 10000,
        left: place.left,
        top: place.top,
        visibility: place.measured ? undefined : "hidden",
      }}
    >
      {children}
    </div>
  );
}
