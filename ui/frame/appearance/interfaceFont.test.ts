// @vitest-environment jsdom
import { afterEach, describe, expect, it } from "vitest";
import { fitInterfaceFont, fontFamilyTokens, INTERFACE_FONT } from "./interfaceFont";

const STACK = '"Avenir Next", "Segoe UI", "Helvetica Neue", sans-serif';

describe("fontFamilyTokens", () => {
  it.each([
    [STACK, ["Avenir Next", "Segoe UI", "Helvetica Neue", "sans-serif"]],
    [" 'Segoe UI' ,system-ui,  sans-serif ", ["Segoe UI", "system-ui", "sans-serif"]],
    // Commas and escaped quotes inside quotes belong to the name; unquoted names collapse their spaces.
    ['"A, B", "Say \\"Hi\\"", Helvetica   Neue', ["A, B", 'Say "Hi"', "Helvetica Neue"]],
    ["", []],
    [" , ,", []],
  ])("%j", (value, names) => {
    expect(fontFamilyTokens(value).map((t) => t.name)).toEqual(names);
  });

  it("keeps each family as it is written", () => {
    expect(fontFamilyTokens(STACK).map((t) => t.text)).toEqual(['"Avenir Next"', '"Segoe UI"', '"Helvetica Neue"', "sans-serif"]);
  });
});

describe("fitInterfaceFont", () => {
  const root = () => document.documentElement;
  const declare = (value: string) => {
    const sheet = document.createElement("style");
    sheet.textContent = `:root { ${INTERFACE_FONT}: ${value}; }`;
    document.head.append(sheet);
  };
  afterEach(() => {
    document.head.replaceChildren();
    root().removeAttribute("style");
  });

  it("narrows the root's stack to the families the shell keeps, as they are written", async () => {
    declare(STACK);
    const asked: string[][] = [];
    await fitInterfaceFont(async (families) => {
      asked.push(families);
      return ["Segoe UI", "sans-serif"];
    });
    expect(asked).toEqual([["Avenir Next", "Segoe UI", "Helvetica Neue", "sans-serif"]]);
    expect(root().style.getPropertyValue(INTERFACE_FONT)).toBe('"Segoe UI", sans-serif');
  });

  it.each([
    ["the answer fails", () => Promise.reject("no host")],
    ["every family is kept", (families: string[]) => Promise.resolve(families)],
    ["no family is kept", () => Promise.resolve([])],
    ["the answer names other families", () => Promise.resolve(["Comic Sans"])],
  ])("leaves the style sheet's stack alone when %s", async (_, distinct) => {
    declare(STACK);
    await fitInterfaceFont(distinct);
    expect(root().style.getPropertyValue(INTERFACE_FONT)).toBe("");
  });

  it("asks nothing for a stack of one family", async () => {
    declare("sans-serif");
    let asked = false;
    await fitInterfaceFont(async (families) => {
      asked = true;
      return families;
    });
    expect(asked).toBe(false);
  });
});
