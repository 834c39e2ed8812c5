import { renderToStaticMarkup } from "react-dom/server";
import { describe, expect, it } from "vitest";
import { UpdateDialog, type UpdateDialogProps } from "./UpdateDialog";

const base: UpdateDialogProps = {
  version: "0.2.0",
  notes: "Faster drawing.",
  installing: false,
  progress: null,
  error: null,
  onInstall: () => {},
  onLater: () => {},
};

function draw(props: Partial<UpdateDialogProps>): string {
  return renderToStaticMarkup(<UpdateDialog {...base} {...props} />);
}

/** The texts of the dialog's paragraphs and buttons, in order. */
function texts(html: string): string[] {
  return [...html.matchAll(/<(p|button)[^>]*>([^<]*)<\/\1>/g)].map((m) => m[2]);
}

describe("UpdateDialog", () => {
  it("names the version and its notes and offers Install update and Later", () => {
    const html = draw({});
    expect(html).toMatch(/role="presentation"/);
    expect(html).toMatch(/role="dialog" aria-modal="true" aria-labelledby="([^"]+)"[^]*<h2 id="\1">Update available<\/h2>/);
    expect(texts(html)).toEqual(["TQ Orvane 0.2.0 is ready to install.", "Faster drawing.", "Install update", "Later"]);
    expect(html).toContain('class="about-dialog update-dialog"');
    expect(html).not.toContain("disabled");
  });

  it("shows no notes paragraph for empty notes", () => {
    expect(texts(draw({ notes: "" }))).toEqual(["TQ Orvane 0.2.0 is ready to install.", "Install update", "Later"]);
  });

  it("while installing: the progress text, a disabled Installing… and no Later", () => {
    const html = draw({ installing: true, progress: "Downloading…" });
    expect(texts(html)).toEqual(["TQ Orvane 0.2.0 is ready to install.", "Faster drawing.", "Downloading…", "Installing…"]);
    expect(html).toMatch(/<button[^>]*disabled=""[^>]*>Installing…<\/button>/);
  });

  it("after a failure: the error in its own paragraph under the notes, and both buttons again", () => {
    const html = draw({ error: "The update is signed with another key than this application's." });
    expect(texts(html)).toEqual([
      "TQ Orvane 0.2.0 is ready to install.",
      "Faster drawing.",
      "The update is signed with another key than this application&#x27;s.",
      "Install update",
      "Later",
    ]);
    expect(html).toContain('<p class="update-error">');
  });
});
