import { afterEach, describe, expect, it, vi } from "vitest";
import { MemoryStorage } from "./settings.memoryStorage";
import { readJsonSetting, readTextSetting, readZoomSetting, writeJsonSetting, writeTextSetting } from "./settings";

function useStore(failing = false): MemoryStorage {
  const s = new MemoryStorage(failing);
  vi.stubGlobal("localStorage", s);
  return s;
}

afterEach(() => {
  vi.unstubAllGlobals();
});

describe("readZoomSetting", () => {
  it.each([
    ["a JSON number", "1.5", 1.5],
    ["an object with a numeric zoom", '{"zoom":0.5}', 0.5],
    ["text that is not JSON", "big", 1],
    ["an empty text", "", 1],
    ["a JSON string", '"2"', 1],
    ["an object whose zoom is a string", '{"zoom":"2"}', 1],
    ["null", "null", 1],
    ["an overflowing number", "1e999", 1],
    ["a zoom below the range", "0.01", 0.25],
    ["a zoom above the range", "40", 3],
    ["an object zoom above the range", '{"zoom":12}', 3],
  ])("reads %s", (_name, stored, expected) => {
    useStore().setItem("tqorvane.zoom", stored);
    expect(readZoomSetting("tqorvane.zoom", 1)).toBe(expected);
  });

  it("gives the fallback when nothing is stored, and when the store throws", () => {
    useStore();
    expect(readZoomSetting("tqorvane.zoom", 1)).toBe(1);
    useStore(true);
    expect(readZoomSetting("tqorvane.zoom", 1)).toBe(1);
  });

  it("gives the fallback without any store at all", () => {
    vi.stubGlobal("localStorage", undefined);
    expect(readZoomSetting()).toBe(1);
  });

  it("reads back what writeJsonSetting stored", () => {
    useStore();
    writeJsonSetting("tqorvane.zoom", 2.25);
    expect(readZoomSetting()).toBe(2.25);
  });
});

describe("JSON and text settings", () => {
  it("falls back for missing, empty and broken values and passes valid JSON through unchecked", () => {
    const s = useStore();
    expect(readJsonSetting("k", "fb")).toBe("fb");
    s.setItem("k", "");
    expect(readJsonSetting("k", "fb")).toBe("fb");
    s.setItem("k", "{broken");
    expect(readJsonSetting("k", "fb")).toBe("fb");
    s.setItem("k", '{"a":[1,2]}');
    expect(readJsonSetting("k", "fb")).toEqual({ a: [1, 2] });
  });

  it("ignores every write failure and writes nothing for a value without JSON form", () => {
    useStore(true);
    expect(() => writeJsonSetting("k", 1)).not.toThrow();
    expect(() => writeTextSetting("k", "x")).not.toThrow();
    expect(readTextSetting("k")).toBeNull();

    const s = useStore();
    const cyclic: { self?: unknown } = {};
    cyclic.self = cyclic;
    expect(() => writeJsonSetting("k", cyclic)).not.toThrow();
    expect(() => writeJsonSetting("k", undefined)).not.toThrow();
    expect(() => writeJsonSetting("k", 10n)).not.toThrow();
    expect(s.getItem("k")).toBeNull();
  });

  it("ignores a quota error and keeps the earlier value", () => {
    const s = useStore();
    s.setItem("tqorvane.palette", "warm");
    vi.spyOn(s, "setItem").mockImplementation(() => {
      throw new Error("QuotaExceededError");
    });
    writeTextSetting("tqorvane.palette", "mac");
    expect(readTextSetting("tqorvane.palette")).toBe("warm");
  });
});
