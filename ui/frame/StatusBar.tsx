// The status bar: the page tabs, the zoom bar and the status line.
import type { ReactNode } from "react";
import { useStatusActivity } from "./statusActivity";
import type { StatusActivities } from "./statusActivity";

export const START_STATUS = "Draw a shape, or start from a template.";

export interface StatusBarProps {
  /** The status line's one text. */
  status: string;
  /** Work under way, shown in place of the status text while it lasts. */
  activities: StatusActivities;
  /** The page tabs and the zoom bar, in that order. */
  children?: ReactNode;
}

/** The status line; a change of the work under way re-renders it alone. */
function StatusLine({ status, activities }: Omit<StatusBarProps, "children">) {
  const activity = useStatusActivity(activities);
  return <span className="status-copy">{activity ?? status}</span>;
}

export function StatusBar({ status, activities, children }: StatusBarProps) {
  return (
    <footer className="statusbar orvane-status">
      {children}
      <StatusLine status={status} activities={activities} />
    </footer>
  );
}
