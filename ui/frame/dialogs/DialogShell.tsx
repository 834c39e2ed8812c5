// The frame shared by the frame's dialogs: a backdrop over the whole window
// holding one modal panel labelled by its heading. A click inside the panel
// never reaches the backdrop. The panel takes the keyboard focus while it is
// shown and keeps Tab inside itself (see modalFocus).

import { useRef, type ReactNode } from "react";
import "../../assets/orvane.css";
import { useModalFocus } from "./modalFocus";

export interface DialogShellProps {
  /** Classes added to "about-dialog". */
  className?: string;
  /** Classes added to "about-backdrop". */
  backdropClassName?: string;
  /** The panel's role: "dialog" (default) or "alertdialog" for a question that must be answered. */
  role?: "dialog" | "alertdialog";
  /** Id of the heading that labels the panel. */
  labelledBy: string;
  /** Id of the text that describes the panel, when there is one. */
  describedBy?: string;
  /** Called for a click on the backdrop itself. */
  onBackdrop?: () => void;
  children?: ReactNode;
}

export function DialogShell({ className, backdropClassName, role = "dialog", labelledBy, describedBy, onBackdrop, children }: DialogShellProps) {
  // Only a press that starts on the backdrop counts as a click on it, so that
  // a drag that starts inside the panel (selecting text in a field) and ends
  // outside it does not dismiss the dialog.
  const pressedOnBackdrop = useRef(false);
  const panel = useRef<HTMLDivElement>(null);
  useModalFocus(panel);
  return (
    <div
      className={backdropClassName ? `about-backdrop ${backdropClassName}` : "about-backdrop"}
      role="presentation"
      onMouseDown={(e) => {
        pressedOnBackdrop.current = e.target === e.currentTarget;
      }}
      onClick={(e) => {
        const fromBackdrop = pressedOnBackdrop.current && e.target === e.currentTarget;
        pressedOnBackdrop.current = false;
        if (fromBackdrop) onBackdrop?.();
      }}
    >
      <div
        ref={panel}
        className={className ? `about-dialog ${className}` : "about-dialog"}
        role={role}
        aria-modal="true"
        aria-labelledby={labelledBy}
        aria-describedby={describedBy}
        tabIndex={-1}
        onClick={(e) => e.stopPropagation()}
      >
        {children}
      </div>
    </div>
  );
}
