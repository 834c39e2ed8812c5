// The agents' activity log of the shared apps folder: reading it, summing it
// up for the bot indicator, finding who last wrote a file, and the short
// relative times the indicator shows. Everything read from the log is
// outside input: wrong shapes are dropped entry by entry, never thrown.

export type ActivityKind = "connect" | "write" | "create" | "blocked";
const KINDS: readonly string[] = ["connect", "write", "create", "blocked"];

export interface BotEntry {
  id: string;
  name: string;
  lastSeen: string;
  owner?: string;
}

export interface ActivityEvent {
  ts: string;
  bot: string;
  kind: ActivityKind;
  file?: string;
  summary?: string;
  tool?: string;
}

export interface ActivityLog {
  v: 1;
  updated: string;
  bots: BotEntry[];
  events: ActivityEvent[];
}

export interface BotSummary {
  id: string;
  name: string;
  owner?: string;
  lastSeen: number;
  connected: boolean;
}

export interface ActivitySummary {
  bots: BotSummary[];
  connected: number;
  recent: ActivityEvent[];
  unseen: number;
}

/** An agent counts as connected while its last sighting lies less than this before the poll. */
export const CONNECTED_WINDOW_MS = 900_000;
export const RECENT_EVENTS_SHOWN = 8;

type Obj = Record<string, unknown>;
const isObj = (v: unknown): v is Obj => v !== null && typeof v === "object" && !Array.isArray(v);
/** An optional text field counts only when it is a non-empty text. */
const optText = (v: unknown): string | undefined => (typeof v === "string" && v !== "" ? v : undefined);

function readBot(v: unknown): BotEntry | null {
  if (!isObj(v) || typeof v.id !== "string" || typeof v.name !== "string" || typeof v.lastSeen !== "string") return null;
  const owner = optText(v.owner);
  return owner === undefined ? { id: v.id, name: v.name, lastSeen: v.lastSeen } : { id: v.id, name: v.name, lastSeen: v.lastSeen, owner };
}

function readEvent(v: unknown): ActivityEvent | null {
  if (!isObj(v) || typeof v.ts !== "string" || typeof v.bot !== "string" || typeof v.kind !== "string" || !KINDS.includes(v.kind)) {
    return null;
  }
  const ev: ActivityEvent = { ts: v.ts, bot: v.bot, kind: v.kind as ActivityKind };
  const file = optText(v.file);
  const summary = optText(v.summary);
  const tool = optText(v.tool);
  if (file !== undefined) ev.file = file;
  if (summary !== undefined) ev.summary = summary;
  if (tool !== undefined) ev.tool = tool;
  return ev;
}

/** The log in the text, or null when it is not JSON, not version 1 or lacks its arrays. */
export function parseActivityLog(text: string): ActivityLog | null {
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    return null;
  }
  if (!isObj(value) || value.v !== 1 || !Array.isArray(value.bots) || !Array.isArray(value.events)) return null;
  const updated = value.updated === undefined || value.updated === null ? "" : String(value.updated);
  return {
    v: 1,
    updated,
    bots: value.bots.map(readBot).filter((b): b is BotEntry => b !== null),
    events: value.events.map(readEvent).filter((e): e is ActivityEvent => e !== null),
  };
}

/** A date text as milliseconds since the epoch, or NaN when unreadable. */
export function timeOf(text: string): number {
  return Date.parse(text);
}

/** What the indicator shows: agents newest first, how many are connected, the last dated events, how many are unseen. */
export function summarizeActivity(log: ActivityLog | null, now: number, seenAt: number, limit = RECENT_EVENTS_SHOWN): ActivitySummary {
  if (!log) return { bots: [], connected: 0, recent: [], unseen: 0 };
  const bots = log.bots
    .map((b): BotSummary => {
      const t = timeOf(b.lastSeen);
      const lastSeen = Number.isFinite(t) ? t : 0;
      const s: BotSummary = { id: b.id, name: b.name, lastSeen, connected: now - lastSeen < CONNECTED_WINDOW_MS };
      if (b.owner !== undefined) s.owner = b.owner;
      return s;
    })
    // A stable sort keeps the log's order among equal times.
    .sort((a, b) => b.lastSeen - a.lastSeen);
  const dated = log.events.filter((e) => Number.isFinite(timeOf(e.ts)));
  return {
    bots,
    connected: bots.filter((b) => b.connected).length,
    recent: dated.slice(-limit).reverse(),
    unseen: dated.filter((e) => e.kind !== "connect" && timeOf(e.ts) > seenAt).length,
  };
}

/** The newest "write" or "create" of the file (letter case ignored) dated no earlier than `since`, or null. */
export function findLastWriter(log: ActivityLog | null, relativePath: string | null, since: number): ActivityEvent | null {
  if (!log || relativePath === null || relativePath === "") return null;
  const want = relativePath.toLowerCase();
  for (let i = log.events.length - 1; i >= 0; i--) {
    const e = log.events[i];
    if (e.kind !== "write" && e.kind !== "create") continue;
    if (typeof e.file !== "string" || e.file.toLowerCase() !== want) continue;
    const t = timeOf(e.ts);
    if (Number.isFinite(t) && t >= since) return e;
  }
  return null;
}

/** "just now", "<m> min ago", "<h> hr ago" or "<d> d ago", each step rounded from the one before. */
export function formatRelativeTime(time: number | string, now: number): string {
  const t = typeof time === "string" ? timeOf(time) : time;
  const round = (x: number) => Math.floor(x + 0.5);
  const s = round(Math.max(0, (now - t) / 1000));
  if (!(s >= 45)) return "just now";
  const m = round(s / 60);
  if (m < 60) return m + " min ago";
  const h = round(m / 60);
  if (h < 24) return h + " hr ago";
  return round(h / 24) + " d ago";
}
