import { describe, expect, it } from "vitest";
import { jsonStructureExcess } from "./jsonStructure";

/** Values and depth that JSON.parse builds from a text, counted on the value it makes. */
function measured(value: unknown, depth = 0): { values: number; depth: number } {
  if (typeof value !== "object" || value === null) return { values: 1, depth };
  let values = 1;
  let deepest = depth + 1;
  for (const child of Object.values(value)) {
    const m = measured(child, depth + 1);
    values += m.values;
    deepest = Math.max(deepest, m.depth);
  }
  return { values, depth: deepest };
}

/** The scanner's count and depth, found as the smallest bounds the text stays within. */
function scanned(text: string): { values: number; depth: number } {
  let values = 0;
  while (jsonStructureExcess(text, { depth: 1000, values }) === "values") values++;
  let depth = 0;
  while (jsonStructureExcess(text, { depth, values: 1e9 }) === "depth") depth++;
  return { values, depth };
}

describe("jsonStructureExcess", () => {
  it.each([
    ["a number", "0"],
    ["a negative number with an exponent", "-12.5e+3"],
    ["a literal", " true "],
    ["an empty text", '""'],
    ["an empty object", "{}"],
    ["an empty array", "[ ]"],
    ["names are not values", '{"a":1,"b":"x","c":null}'],
    ["a text holding structure", '["{[,:]}", "\\"{", 1]'],
    ["escapes: an escaped quotation mark, a backslash before the closing mark", '{"a\\"b":"c\\\\","d\\\\\\"":["\\\\"]}'],
    ["a unicode escape of a quotation mark", '["\\u0022", {"x": "\\u005c"}]'],
    ["a name that looks like a value", '{"1":{"true":[]},"":{"":""}}'],
    ["literals and numbers side by side", "[true,false,null,0,-1,2.5e-3,[],{}]"],
    ["whitespace of every kind", '\t{\r\n "a" :\t[ 1 ,\n2 ] , "b" : { } }\n'],
    ["a document's nesting", '{"pages":[{"layers":[{"objects":[{"style":{"fill":"#fff"}},{"from":{"shapeId":"a"}}]}]}]}'],
    ["non-ASCII texts", '["é😀", {"名前": "\u2028"}]'],
  ])("counts what the parser builds: %s", (_name, text) => {
    expect(scanned(text)).toEqual(measured(JSON.parse(text)));
  });

  it("stops at the first bound passed, deep or long", () => {
    const nested = (n: number) => "[".repeat(n) + "]".repeat(n);
    expect(jsonStructureExcess(nested(64), { depth: 64, values: 100 })).toBeNull();
    expect(jsonStructureExcess(nested(65), { depth: 64, values: 100 })).toBe("depth");
    // Unclosed: only the beginning counts, as the parser builds it before it fails.
    expect(jsonStructureExcess("[".repeat(65), { depth: 64, values: 100 })).toBe("depth");
    expect(jsonStructureExcess("[" + "0,".repeat(99) + "0]", { depth: 64, values: 101 })).toBeNull();
    expect(jsonStructureExcess("[" + "0,".repeat(100) + "0]", { depth: 64, values: 101 })).toBe("values");
    expect(jsonStructureExcess("[" + "{},".repeat(100) + "{}]", { depth: 64, values: 101 })).toBe("values");
    // Depth is given back when a container closes.
    expect(jsonStructureExcess("[" + "[[]],".repeat(1000) + "0]", { depth: 3, values: 1e6 })).toBeNull();
  });

  it("does not count what lies inside a text, however it is escaped", () => {
    const inside = "[".repeat(100) + '\\"' + "{},".repeat(100) + "\\\\";
    expect(jsonStructureExcess(JSON.stringify({ a: inside, b: [inside] }), { depth: 2, values: 5 })).toBeNull();
    // A text that ends in an escaped backslash ends there: what follows is structure again.
    expect(jsonStructureExcess('["\\\\",' + "[".repeat(3) + "]]]]", { depth: 3, values: 100 })).toBe("depth");
  });

  it("counts the values of the valid beginning of a text that is not JSON", () => {
    expect(jsonStructureExcess("[" + "0,".repeat(200) + "x", { depth: 64, values: 100 })).toBe("values");
    expect(jsonStructureExcess('{"a":' + "[".repeat(70) + "}", { depth: 64, values: 100 })).toBe("depth");
    // An unterminated text runs to the end.
    expect(jsonStructureExcess('["' + "[".repeat(100), { depth: 2, values: 2 })).toBeNull();
  });
});
