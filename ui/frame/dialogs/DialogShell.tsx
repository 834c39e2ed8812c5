// The frame shared by the frame's dialogs: a backdrop over the whole window
// holding one modal panel labelled by its heading. A click inside the panel
// never reaches the backdrop.

import { useRef, type ReactNode } from "react";
import "../../assets/orvane.css";

export interface DialogShellProps {
  /** Classes added to "about-dialog". */
  className?: string;
  /** Id of the heading that labels the panel. */
  labelledBy: string;
  /** Called for a click on the backdrop itself. */
  onBackdrop?: () => void;
  children?: ReactNode;
}

export function DialogShell({ className, labelledBy, onBackdrop, children }: DialogShellProps) {
  // Only a press that starts on the backdrop counts as a click on it, so that
  // a drag that starts inside the panel (selecting text in a field) and ends
  // outside it does not dismiss the dialog.
  const pressedOnBackdrop = useRef(false);
  return (
    <div
      className="about-backdrop"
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
        className={className ? `about-dialog ${className}` : "about-dialog"}
        role="dialog"
        aria-modal="true"
        aria-labelledby={labelledBy}
        onClick={(e) => e.stopPropagation()}
      >
        {children}
      </div>
    </div>
  );
}
