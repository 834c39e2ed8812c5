// The status bar: the page tabs, the zoom bar and the status line.
import type { ReactNode } from "react";

export const START_STATUS = "Draw a shape, or start from a template.";

export interface StatusBarProps {
  /** The status line's one text. */
  status: string;
  /** The page tabs and the zoom bar, in that order. */
  children?: ReactNode;
}

export function StatusBar({ status, children }: StatusBarProps) {
  return (
    <footer className="statusbar orvane-status">
      {children}
      <span className="status-copy">{status}</span>
    </footer>
  );
}
