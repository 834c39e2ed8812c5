// The bot indicator's icon: a small robot head drawn in the text colour.
import type { JSX } from "react";

export function BotIcon(): JSX.Element {
  return (
    <svg
      width="18"
      height="18"
      viewBox="0 0 24 24"
      fill="none"
      stroke="currentColor"
      strokeWidth="1.8"
      strokeLinecap="round"
      strokeLinejoin="round"
      aria-hidden="true"
    >
      <path d="M12 3v3" />
      <circle cx="12" cy="2.6" r="0.9" fill="currentColor" />
      <rect x="4" y="6.5" width="16" height="11.5" rx="3.5" />
      <circle cx="9" cy="12" r="1.3" fill="currentColor" stroke="none" />
      <circle cx="15" cy="12" r="1.3" fill="currentColor" stroke="none" />
      <path d="M9.5 15.4h5" />
      <path d="M2.5 11v2M21.5 11v2" />
    </svg>
  );
}
