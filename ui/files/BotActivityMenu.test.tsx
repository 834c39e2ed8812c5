import { renderToStaticMarkup } from "react-dom/server";
import { describe, expect, it } from "vitest";
import type { ActivitySummary } from "./activityLog";
import { BotActivityMenu, botButtonLabel } from "./BotActivityMenu";
import { ExternalChangeBanner } from "./ExternalChangeBanner";

const NOW = Date.parse("2026-03-01T12:00:00Z");
const noop = () => {};
const empty: ActivitySummary = { bots: [], connected: 0, recent: [], unseen: 0 };

const menu = (summary: ActivitySummary, canHold = true, hold = false) =>
  renderToStaticMarkup(
    <BotActivityMenu summary={summary} now={NOW} open={true} onToggle={noop} onClose={noop} hold={hold} canHold={canHold} onHold={noop} />,
  );

describe("BotActivityMenu", () => {
  it.each<[string, Partial<ActivitySummary>, string]>([
    ["one connected", { connected: 1 }, "1 bot connected"],
    ["three connected", { connected: 3, unseen: 4 }, "3 bots connected"],
    ["unseen only", { unseen: 2 }, "New bot activity"],
    ["quiet", {}, "Bot activity"],
  ])("labels the button: %s", (_n, s, label) => {
    expect(botButtonLabel({ ...empty, ...s })).toBe(label);
  });

  it("shows an empty log and the disabled pause control outside the shared folder", () => {
    const html = menu(empty, false);
    expect(html).toContain('<div class="bot-empty">No bots have connected yet.</div>');
    expect(html).toContain('<div class="bot-empty">Nothing yet.</div>');
    expect(html).toContain('class="bot-hold is-off"');
    expect(html).toContain('disabled=""');
    expect(html).toContain("Available for files in your TQ Apps folder.");
  });

  it("shows names and log texts as plain text, with the badge capped at 9+", () => {
    const html = menu({
      bots: [{ id: "x", name: "<img src=x onerror=alert(1)>", owner: "<b>ops</b>", lastSeen: NOW - 900_000, connected: false }],
      connected: 0,
      recent: [
        { ts: new Date(NOW - 60_000).toISOString(), bot: "<i>Ada</i>", kind: "write", file: "a/<script>.tqorvane", summary: "<u>edited</u>" },
        { ts: new Date(NOW).toISOString(), bot: "Bo", kind: "blocked", tool: "patch" },
        { ts: new Date(NOW).toISOString(), bot: "Cy", kind: "connect", summary: "ignored" },
      ],
      unseen: 12,
    });
    expect(html).not.toMatch(/<(img|b|i|u|script)[ >]/);
    expect(html).toContain('<span class="bot-name">&lt;img src=x onerror=alert(1)&gt;</span>');
    expect(html).toContain('<span class="bot-time">15 min ago</span>');
    expect(html).toContain('<span class="bot-what">&lt;u&gt;edited&lt;/u&gt; · <span class="bot-file">&lt;script&gt;.tqorvane</span></span>');
    expect(html).toContain('<li class="is-blocked"><span class="bot-name">Bo</span><span class="bot-what">patch</span>');
    expect(html).toContain('<span class="bot-name">Cy</span><span class="bot-what">connected</span>');
    expect(html).toContain('<span class="bot-badge">9+</span>');
  });
});

describe("ExternalChangeBanner", () => {
  const banner = (conflict: { bot: string | null } | null, notice: string | null) =>
    renderToStaticMarkup(<ExternalChangeBanner conflict={conflict} notice={notice} onReload={noop} onKeep={noop} onDismiss={noop} />);

  it.each<[string, { bot: string | null } | null, string | null, string]>([
    ["a conflict with a writer", { bot: "<b>Ada</b>" }, "hidden", "A bot changed this file (&lt;b&gt;Ada&lt;/b&gt;). You also have unsaved changes."],
    ["a conflict without one", { bot: null }, null, "This file was changed outside the app. You also have unsaved changes."],
    ["a notice", null, "plan.tqorvane changed on disk. Reloaded.", "plan.tqorvane changed on disk. Reloaded."],
  ])("%s", (_n, conflict, notice, text) => {
    const html = banner(conflict, notice);
    expect(html).toContain("<span>" + text + "</span>");
    expect(html).not.toContain("hidden");
    if (conflict) expect(html).toMatch(/role="alert" class="bot-banner is-conflict".*>Reload<.*>Keep mine</);
    else expect(html).toMatch(/role="status" class="bot-banner".*>OK</);
  });

  it("shows nothing without a conflict or a notice", () => {
    expect(banner(null, null)).toBe("");
  });
});
