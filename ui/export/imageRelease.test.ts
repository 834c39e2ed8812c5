import { describe, expect, it } from "vitest";
import { releaseInGroups } from "./imageRelease";

/** What happened, in order: "r<image>" a release, "s" a settling load, "p" a pause. */
async function steps(count: number, group: number): Promise<string[]> {
  const seen: string[] = [];
  const images = Array.from({ length: count }, (_, i) => i);
  await releaseInGroups(
    images,
    (i) => seen.push(`r${i}`),
    async () => void seen.push("s"),
    async () => void seen.push("p"),
    group,
  );
  return seen;
}

describe("letting go of an export's images", () => {
  it("releases every image once, a group at a time, each group followed by a small load and a pause", async () => {
    expect(await steps(7, 3)).toEqual(["r0", "r1", "r2", "s", "p", "r3", "r4", "r5", "s", "p", "r6", "s", "p"]);
  });

  it.each([
    [0, []],
    [2, ["r0", "r1"]],
    [3, ["r0", "r1", "r2"]],
  ])("releases %s images, no more than a group, at once", async (count, want) => {
    expect(await steps(count, 3)).toEqual(want);
  });
});
