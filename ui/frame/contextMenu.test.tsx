import { renderToStaticMarkup } from "react-dom/server";
import { describe, expect, it } from "vitest";
import { renderMenuItem } from "./contextMenu";
import type { MenuItemSpec } from "../host/menuItemSpec";

const noop = () => {};
const markup = (entry: MenuItemSpec, openSub: string | null = null) =>
  renderToStaticMarkup(<>{renderMenuItem(entry, 0, openSub, noop, noop)}</>);

describe("renderMenuItem", () => {
  it.each<[string, MenuItemSpec, string | null, string]>([
    ["a separator", { kind: "sep" }, null, '<div class="app-context-sep" role="separator"></div>'],
    [
      "an item with its shortcut",
      { kind: "item", id: "dup", label: "Duplicate", shortcut: "\u2318D" },
      null,
      '<button type="button" role="menuitem" class="app-context-item"><span>Duplicate</span><span class="app-context-shortcut">\u2318D</span></button>',
    ],
    [
      "a disabled item",
      { kind: "item", id: "del", label: "Delete", disabled: true },
      null,
      '<button type="button" role="menuitem" class="app-context-item" disabled=""><span>Delete</span></button>',
    ],
  ])("%s", (_name, entry, openSub, expected) => {
    expect(markup(entry, openSub)).toBe(expected);
  });

  const sub: MenuItemSpec = {
    kind: "sub",
    id: "more",
    label: "More",
    children: [
      { kind: "item", id: "deep", label: "Deep" },
      { kind: "sub", id: "deeper", label: "Deeper", children: [{ kind: "item", id: "x", label: "Never" }] },
    ],
  };

  it("opens the submenu named by its id, one level only", () => {
    const closed = markup(sub, null);
    expect(closed).toContain('aria-haspopup="menu" aria-expanded="false"');
    expect(closed).toContain('<span class="app-context-chevron" aria-hidden="true">\u203A</span>');
    expect(closed).not.toContain("app-context-submenu");

    const open = markup(sub, "more");
    expect(open).toContain('class="app-context-item has-sub"');
    expect(open).toContain('aria-expanded="true"');
    expect(open.match(/class="app-context-submenu" role="menu"/g)).toHaveLength(1);
    expect(open).toContain("Deep");
    expect(open).not.toContain("Never");
  });

  it("keeps a disabled submenu closed even when named open", () => {
    const html = markup({ ...sub, disabled: true } as MenuItemSpec, "more");
    expect(html).toContain('aria-expanded="false"');
    expect(html).not.toContain("app-context-submenu");
  });

  it("asks an identity and a label of every entry but a separator, and children of a submenu", () => {
    const entries: MenuItemSpec[] = [
      { kind: "sep" },
      // @ts-expect-error a command needs its identity
      { kind: "item", label: "No id" },
      // @ts-expect-error a command needs its label
      { kind: "item", id: "no-label" },
      // @ts-expect-error a submenu needs its entries
      { kind: "sub", id: "empty", label: "Empty" },
    ];
    expect(entries).toHaveLength(4);
  });
});
