import { describe, expect, it } from "vitest";
import { findAppsRoot, joinPath, lastSegment, parentFolder, relativeToRoot } from "./appsPaths";

describe("path texts", () => {
  it.each([
    ["/a/b/c.tqorvane", "/a/b"],
    ["/a/b/", "/a"],
    ["/top", "/"],
    ["/", null],
    ["C:\\x\\y.tqorvane", "C:/x"],
    ["C:\\y.tqorvane", "C:/"],
    ["C:\\", null],
    ["bare", null],
  ])("parentFolder(%s) is %s", (path, expected) => {
    expect(parentFolder(path)).toBe(expected);
  });

  it.each([
    ["/a/b", "n", "/a/b/n"],
    ["/a/b//", "n", "/a/b/n"],
    ["/", "n", "/n"],
    ["C:\\x\\", "n", "C:\\x\\n"],
    ["C:/x\\y", "n", "C:/x\\y/n"],
  ])("joinPath(%s, %s) is %s", (folder, name, expected) => {
    expect(joinPath(folder, name)).toBe(expected);
  });

  it.each([
    ["/h/TQ Apps", "/h/tq apps/Sub/Plan.tqorvane", "Sub/Plan.tqorvane"],
    ["/h/TQ Apps/", "/h/TQ Apps/x", "x"],
    ["C:\\Apps", "c:\\apps\\A\\b.tqorvane", "A/b.tqorvane"],
    ["/h/TQ Apps", "/h/TQ Apps2/x", null],
    ["/h/TQ Apps", "/h/TQ Apps", null],
  ])("relativeToRoot(%s, %s) is %s", (root, path, expected) => {
    expect(relativeToRoot(root, path)).toBe(expected);
  });

  it.each([
    ["a/b/c", "c"],
    ["c", "c"],
    ["a/", ""],
    [null, ""],
  ])("lastSegment(%s) is %s", (path, expected) => {
    expect(lastSegment(path)).toBe(expected);
  });
});

describe("findAppsRoot", () => {
  const search = (file: string, present: string[]) => findAppsRoot(file, (p) => Promise.resolve(present.includes(p)));

  it("takes the nearest folder named like the shared folder, in any letter case", async () => {
    expect(await search("/h/tq apps/a/b/doc.tqorvane", [])).toBe("/h/tq apps");
    expect(await search("/h/TQ Apps/x/TQ APPS/doc.tqorvane", [])).toBe("/h/TQ Apps/x/TQ APPS");
  });

  it("prefers a log found higher up over a nearer named folder", async () => {
    expect(await search("/h/log/TQ Apps/a/doc.tqorvane", ["/h/log/.tq-apps-activity.json"])).toBe("/h/log");
  });

  it("looks at eight folders, the file's own first", async () => {
    const deep = (n: number) => "/r/" + Array.from({ length: n }, (_, i) => "d" + i).join("/") + "/doc.tqorvane";
    // With seven folders below /r, /r is the eighth folder searched.
    expect(await search(deep(7), ["/r/.tq-apps-activity.json"])).toBe("/r");
    expect(await search(deep(8), ["/r/.tq-apps-activity.json"])).toBe(null);
    expect(await search("/TQ Apps/" + deep(7).slice(3), [])).toBe("/TQ Apps");
    expect(await search("/TQ Apps/" + deep(8).slice(3), [])).toBe(null);
  });
});
