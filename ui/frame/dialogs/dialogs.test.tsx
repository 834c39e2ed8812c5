import { renderToStaticMarkup } from "react-dom/server";
import { afterEach, describe, expect, it, vi } from "vitest";
import { MemoryStorage } from "../../host/settings.memoryStorage";
import { AboutDialog } from "./AboutDialog";
import { PromptDialog } from "./PromptDialog";
import { RecentFilesDialog } from "./RecentFilesDialog";
import { markTipsSeen, tipsNotSeen, TIPS_SEEN_KEY } from "./tips";
import { TipsDialog } from "./TipsDialog";
import { splitWordmark } from "./Wordmark";

afterEach(() => vi.unstubAllGlobals());

describe("tips flag", () => {
  it.each([
    ["nothing stored", null, true],
    ['"1" stored', "1", false],
    ['"true" stored', "true", true],
    ['" 1" stored', " 1", true],
  ])("with %s, tipsNotSeen is %s", (_name, stored, expected) => {
    const s = new MemoryStorage();
    if (stored !== null) s.setItem(TIPS_SEEN_KEY, stored);
    vi.stubGlobal("localStorage", s);
    expect(tipsNotSeen()).toBe(expected);
  });

  it("answers false when the store throws or is missing, and marking then fails quietly", () => {
    vi.stubGlobal("localStorage", new MemoryStorage(true));
    expect(tipsNotSeen()).toBe(false);
    expect(() => markTipsSeen()).not.toThrow();
    vi.stubGlobal("localStorage", undefined);
    expect(tipsNotSeen()).toBe(false);
  });

  it("markTipsSeen stores exactly 1", () => {
    const s = new MemoryStorage();
    vi.stubGlobal("localStorage", s);
    markTipsSeen();
    expect(s.getItem("tqorvane.tips.seen")).toBe("1");
    expect(tipsNotSeen()).toBe(false);
  });
});

describe("dialog markup", () => {
  const text = (html: string) => html.replace(/<[^>]+>/g, "|").split("|").filter((t) => t.trim() !== "");

  it("About shows icon, wordmark heading, version and the identity lines in order", () => {
    const html = renderToStaticMarkup(<AboutDialog onClose={() => {}} />);
    expect(html).toContain('class="about-backdrop"');
    expect(html).toMatch(/role="dialog" aria-modal="true" aria-labelledby="([^"]+)".*<h2 id="\1" class="about-wordmark">/);
    expect(html).toContain('<img class="about-icon" src="/tqorvane-icon.png" width="48" height="48" alt=""/>');
    const t = text(html);
    expect(t.slice(0, 4)).toEqual(["TQ", "Orvane", "Version 0.1.4", "TQ Orvane is made by Haldenor"]);
    expect(t.at(-1)).toBe("Close");
    expect(html).toMatch(/class="about-trademark">TQ Orvane is part of .+\u2122</);
  });

  it("Open Recent with no files shows the empty sentence and only Close", () => {
    const html = renderToStaticMarkup(<RecentFilesDialog files={[]} onOpen={() => {}} onDismiss={() => {}} />);
    expect(html).toContain('class="about-dialog unsaved-dialog"');
    expect(text(html)).toEqual(["Open Recent", "No recent files yet.", "Close"]);
  });

  it("Open Recent lists names as buttons with their paths beneath, in the given order", () => {
    const files = [
      { path: "/home/u/b.tqorvane", name: "b.tqorvane" },
      { path: "/home/u/a.tqorvane", name: "a.tqorvane" },
    ];
    const html = renderToStaticMarkup(<RecentFilesDialog files={files} onOpen={() => {}} onDismiss={() => {}} />);
    expect(html).toContain('<ul class="recent-dialog-list">');
    expect(text(html)).toEqual(["Open Recent", "b.tqorvane", "/home/u/b.tqorvane", "a.tqorvane", "/home/u/a.tqorvane", "Close"]);
  });

  it("tips start at the first tip with the kicker and the count", () => {
    const html = renderToStaticMarkup(<TipsDialog onClose={() => {}} />);
    expect(html).toContain('class="about-dialog unsaved-dialog tips-dialog"');
    expect(text(html)).toEqual([
      "Welcome to TQ Orvane",
      "Start from a template",
      "File > New from Template has an org chart, a process flow, a recruiting pipeline, and a mind map. Each one is ready to edit.".replace(">", "&gt;"),
      "1 of 4",
      "Close",
      "Next",
    ]);
  });

  it("the prompt shows title, label, value and a default OK button after Cancel", () => {
    const html = renderToStaticMarkup(
      <PromptDialog title="Rename page" label="Page name" initialValue="Page 1" onConfirm={() => {}} onCancel={() => {}} />,
    );
    expect(text(html)).toEqual(["Rename page", "Page name", "Cancel", "OK"]);
    expect(html).toContain('value="Page 1"');
    expect(html).toMatch(/class="text-btn">Cancel<\/button><button type="button" class="primary-btn">OK</);
  });
});

describe("splitWordmark", () => {
  it.each([
    ["TQ Orvane", "TQ", "Orvane"],
    ["TQ  Two Words", "TQ", "Two Words"],
    ["TQOrvane", null, "TQOrvane"],
    ["Orvane", null, "Orvane"],
    ["TQ", null, "TQ"],
  ])("%s", (name, prefix, rest) => {
    expect(splitWordmark(name)).toEqual({ prefix, rest });
  });
});
