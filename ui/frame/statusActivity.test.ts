import { describe, expect, it } from "vitest";
import { StatusActivities } from "./statusActivity";

describe("StatusActivities", () => {
  it("shows the work that spoke last, and the status again once all work has ended", () => {
    const activities = new StatusActivities();
    const seen: (string | null)[] = [];
    activities.subscribe(() => seen.push(activities.current()));
    const first = activities.begin();
    const second = activities.begin();
    expect(activities.current()).toBeNull();
    first.show("Exporting a.png: drawing the page…");
    second.show("Exporting b.pdf: drawing the page…");
    first.show("Exporting a.png: compressing the image…");
    second.end();
    first.end();
    first.end();
    expect(seen).toEqual([
      "Exporting a.png: drawing the page…",
      "Exporting b.pdf: drawing the page…",
      "Exporting a.png: compressing the image…",
      "Exporting a.png: compressing the image…",
      null,
    ]);
  });
});
