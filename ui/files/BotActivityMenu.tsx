// The title bar's bot indicator: a button showing whether agents of the
// shared apps folder are connected or did something new, and a popover with
// the agents, their recent activity and the switch that pauses their edits of
// the open file. Names and log texts come from outside and are shown as text.
import { useEffect, useRef, type JSX } from "react";
import { lastSegment } from "./appsPaths";
import { formatRelativeTime, type ActivityEvent, type ActivitySummary } from "./activityLog";
import { BotIcon } from "./BotIcon";

export const BOTS_SHOWN = 6;

export interface BotActivityMenuProps {
  summary: ActivitySummary;
  now: number;
  open: boolean;
  onToggle: () => void;
  onClose: () => void;
  hold: boolean;
  canHold: boolean;
  onHold: (hold: boolean) => void;
}

export function botButtonLabel(summary: ActivitySummary): string {
  if (summary.connected > 0) return summary.connected + " bot" + (summary.connected === 1 ? "" : "s") + " connected";
  if (summary.unseen > 0) return "New bot activity";
  return "Bot activity";
}

function whatHappened(e: ActivityEvent): string {
  if (e.kind === "connect") return "connected";
  return e.summary ?? e.tool ?? e.kind;
}

export function BotActivityMenu({ summary, now, open, onToggle, onClose, hold, canHold, onHold }: BotActivityMenuProps): JSX.Element {
  const box = useRef<HTMLDivElement>(null);
  const closeRef = useRef(onClose);
  closeRef.current = onClose;

  useEffect(() => {
    if (!open) return;
    const onPress = (e: MouseEvent) => {
      if (box.current && e.target instanceof Node && !box.current.contains(e.target)) closeRef.current();
    };
    const onKey = (e: KeyboardEvent) => {
      if (e.key === "Escape") closeRef.current();
    };
    document.addEventListener("mousedown", onPress, true);
    window.addEventListener("keydown", onKey, true);
    return () => {
      document.removeEventListener("mousedown", onPress, true);
      window.removeEventListener("keydown", onKey, true);
    };
  }, [open]);

  const label = botButtonLabel(summary);
  const classes = ["bot-btn"];
  if (summary.connected > 0) classes.push("is-live");
  if (summary.unseen > 0) classes.push("has-new");

  return (
    <div className="bot-menu" ref={box}>
      <button
        type="button"
        className={classes.join(" ")}
        aria-label={label}
        title={label}
        aria-haspopup="dialog"
        aria-expanded={open}
        onClick={onToggle}
      >
        <BotIcon />
        {summary.unseen > 0 ? (
          <span className="bot-badge">{summary.unseen > 9 ? "9+" : summary.unseen}</span>
        ) : summary.connected > 0 ? (
          <span className="bot-dot" aria-hidden="true" />
        ) : null}
      </button>
      {open && (
        <div className="bot-pop" role="dialog" aria-label="Bot activity">
          <div className="bot-pop-head">Bots</div>
          {summary.bots.length === 0 ? (
            <div className="bot-empty">No bots have connected yet.</div>
          ) : (
            <ul className="bot-list">
              {summary.bots.slice(0, BOTS_SHOWN).map((b, i) => (
                <li key={b.id + "\u0000" + i}>
                  <span className={b.connected ? "bot-state is-live" : "bot-state"} aria-hidden="true" />
                  <span className="bot-name">{b.name}</span>
                  {b.owner !== undefined && <span className="bot-sub">{b.owner}</span>}
                  <span className="bot-time">{b.connected ? "connected" : formatRelativeTime(b.lastSeen, now)}</span>
                </li>
              ))}
            </ul>
          )}
          <div className="bot-pop-head">Recent activity</div>
          {summary.recent.length === 0 ? (
            <div className="bot-empty">Nothing yet.</div>
          ) : (
            <ul className="bot-list bot-events">
              {summary.recent.map((e, i) => (
                <li key={i} className={e.kind === "blocked" ? "is-blocked" : undefined}>
                  <span className="bot-name">{e.bot}</span>
                  <span className="bot-what">
                    {whatHappened(e)}
                    {e.file !== undefined && (
                      <>
                        {" · "}
                        <span className="bot-file">{lastSegment(e.file)}</span>
                      </>
                    )}
                  </span>
                  <span className="bot-time">{formatRelativeTime(e.ts, now)}</span>
                </li>
              ))}
            </ul>
          )}
          <label className={canHold ? "bot-hold" : "bot-hold is-off"}>
            <input type="checkbox" checked={hold} disabled={!canHold} onChange={(e) => onHold(e.target.checked)} />
            <span>
              Pause bot edits while this file is open
              <small>{canHold ? "Bots get a clear message instead of changing it." : "Available for files in your TQ Apps folder."}</small>
            </span>
          </label>
        </div>
      )}
    </div>
  );
}
