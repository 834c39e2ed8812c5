import { describe, expect, it } from "vitest";
import { firstOpenPath, menuItemId } from "./useHostServices";

describe("shell event payloads", () => {
  it.each([
    [["/home/u/a.tqorvane", "/home/u/b.tqorvane"], "/home/u/a.tqorvane"],
    [["/home/u/with blank.tqorvane"], "/home/u/with blank.tqorvane"],
    [[], null],
    [[""], null],
    [[42], null],
    [null, null],
    ["/home/u/a.tqorvane", null],
  ])("app-open-path %j opens %j", (payload, path) => {
    expect(firstOpenPath(payload)).toBe(path);
  });

  it.each([
    ["file-open", "file-open"],
    ["", null],
    [null, null],
    [7, null],
    [["file-open"], null],
  ])("app-menu %j runs %j", (payload, id) => {
    expect(menuItemId(payload)).toBe(id);
  });
});
