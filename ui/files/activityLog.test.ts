import { describe, expect, it } from "vitest";
import { findLastWriter, formatRelativeTime, parseActivityLog, summarizeActivity, type ActivityLog } from "./activityLog";

const T0 = Date.parse("2026-03-01T12:00:00Z");
const iso = (ms: number) => new Date(ms).toISOString();

describe("parseActivityLog", () => {
  it.each([
    ["not JSON", "{"],
    ["an array", "[]"],
    ["version 2", '{"v":2,"bots":[],"events":[]}'],
    ["no bots", '{"v":1,"events":[]}'],
    ["events not an array", '{"v":1,"bots":[],"events":{}}'],
  ])("refuses %s", (_name, text) => {
    expect(parseActivityLog(text)).toBe(null);
  });

  it("drops entries of the wrong shape one by one and ignores wrong optional fields", () => {
    const log = parseActivityLog(
      JSON.stringify({
        v: 1,
        updated: 5,
        bots: [{ id: "a", name: "Ada", lastSeen: iso(T0), owner: "" }, { id: "b", name: 7, lastSeen: iso(T0) }, null, { id: "c", name: "Cy", lastSeen: "x", owner: "Ops" }],
        events: [
          { ts: iso(T0), bot: "Ada", kind: "write", file: 3, summary: "", tool: "edit", extra: 1 },
          { ts: iso(T0), bot: "Ada", kind: "delete" },
          { ts: 1, bot: "Ada", kind: "write" },
          "x",
        ],
      }),
    );
    expect(log).toEqual({
      v: 1,
      updated: "5",
      bots: [
        { id: "a", name: "Ada", lastSeen: iso(T0) },
        { id: "c", name: "Cy", lastSeen: "x", owner: "Ops" },
      ],
      events: [{ ts: iso(T0), bot: "Ada", kind: "write", tool: "edit" }],
    });
    expect(parseActivityLog('{"v":1,"updated":null,"bots":[],"events":[]}')!.updated).toBe("");
  });
});

describe("summarizeActivity", () => {
  const log: ActivityLog = {
    v: 1,
    updated: "",
    bots: [
      { id: "old", name: "Old", lastSeen: iso(T0 - 900_000) },
      { id: "live", name: "Live", lastSeen: iso(T0 - 840_000) },
      { id: "bad", name: "Bad", lastSeen: "never" },
    ],
    events: [
      ...Array.from({ length: 12 }, (_, i) => ({ ts: iso(T0 - 60_000 + i), bot: "Live", kind: "write" as const, file: "f" + i })),
      { ts: iso(T0), bot: "Live", kind: "connect" },
      { ts: "garbage", bot: "Live", kind: "write" },
    ],
  };

  it("counts connected agents within 15 minutes, newest first", () => {
    const s = summarizeActivity(log, T0, T0);
    expect(s.bots.map((b) => [b.id, b.connected, b.lastSeen])).toEqual([
      ["live", true, T0 - 840_000],
      ["old", false, T0 - 900_000],
      ["bad", false, 0],
    ]);
    expect(s.connected).toBe(1);
  });

  it("shows the last eight dated events newest first and counts unseen ones without connects", () => {
    const s = summarizeActivity(log, T0, T0 - 120_000);
    expect(s.recent.map((e) => e.file ?? e.kind)).toEqual(["connect", "f11", "f10", "f9", "f8", "f7", "f6", "f5"]);
    expect(s.unseen).toBe(12);
    expect(summarizeActivity(log, T0, T0).unseen).toBe(0);
    expect(summarizeActivity(null, T0, 0)).toEqual({ bots: [], connected: 0, recent: [], unseen: 0 });
  });
});

describe("findLastWriter", () => {
  const log: ActivityLog = {
    v: 1,
    updated: "",
    bots: [],
    events: [
      { ts: iso(T0 - 10_000), bot: "Early", kind: "create", file: "Sub/Plan.tqorvane" },
      { ts: iso(T0), bot: "Late", kind: "write", file: "sub/plan.TQORVANE" },
      { ts: iso(T0 + 5), bot: "Blocked", kind: "blocked", file: "Sub/Plan.tqorvane" },
      { ts: iso(T0 + 6), bot: "Other", kind: "write", file: "Sub/Other.tqorvane" },
    ],
  };
  it.each([
    ["the newest write of the file, any letter case", "Sub/Plan.tqorvane", T0 - 60_000, "Late"],
    ["none before the window", "Sub/Plan.tqorvane", T0 + 1, null],
    ["none without a path", null, 0, null],
  ])("%s", (_name, rel, since, bot) => {
    expect(findLastWriter(log, rel, since)?.bot ?? null).toBe(bot);
  });
});

describe("formatRelativeTime", () => {
  it.each([
    [44, "just now"],
    [45, "1 min ago"],
    [89, "1 min ago"],
    [90, "2 min ago"],
    [3569, "59 min ago"],
    [3570, "1 hr ago"],
    [23.5 * 3600, "1 d ago"],
    [-10, "just now"],
  ])("%i seconds ago reads %s", (seconds, text) => {
    expect(formatRelativeTime(T0 - seconds * 1000, T0)).toBe(text);
    expect(formatRelativeTime(iso(T0 - seconds * 1000), T0)).toBe(text);
  });
});
