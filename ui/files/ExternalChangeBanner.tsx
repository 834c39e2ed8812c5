// The banner under the title bar: a conflict between an outside change and
// unsaved edits (reload or keep mine), or a short notice after a reload.
import type { JSX } from "react";

export interface ExternalChangeBannerProps {
  conflict: { bot: string | null } | null;
  notice: string | null;
  onReload: () => void;
  onKeep: () => void;
  onDismiss: () => void;
}

export function ExternalChangeBanner({ conflict, notice, onReload, onKeep, onDismiss }: ExternalChangeBannerProps): JSX.Element | null {
  if (conflict) {
    const who = conflict.bot !== null ? "A bot changed this file (" + conflict.bot + ")." : "This file was changed outside the app.";
    return (
      <div role="alert" className="bot-banner is-conflict">
        <span>{who + " You also have unsaved changes."}</span>
        <button type="button" className="bot-act is-primary" onClick={onReload}>
          Reload
        </button>
        <button type="button" className="bot-act" onClick={onKeep}>
          Keep mine
        </button>
      </div>
    );
  }
  if (notice !== null) {
    return (
      <div role="status" className="bot-banner">
        <span>{notice}</span>
        <button type="button" className="bot-act" onClick={onDismiss}>
          OK
        </button>
      </div>
    );
  }
  return null;
}
