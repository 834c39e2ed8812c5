import { describe, expect, it } from "vitest";
import { placeContextMenu, placePopover, type AnchorRect, type PopoverAlign, type Size } from "./popoverPlacement";

const rect = (left: number, top: number, right: number, bottom: number): AnchorRect => ({ left, top, right, bottom });

describe("placePopover", () => {
  const cases: [string, AnchorRect, Size, Size, PopoverAlign, { left: number; top: number }][] = [
    ["fits below: 4 px under the anchor, left edges aligned", rect(100, 50, 180, 80), { width: 180, height: 200 }, { width: 1000, height: 800 }, "start", { left: 100, top: 84 }],
    // space below 28, space above 300: above, its bottom 4 px over the anchor's top
    ["little room below, more above", rect(100, 312, 180, 760), { width: 180, height: 200 }, { width: 1000, height: 800 }, "start", { left: 100, top: 108 }],
    // space below 60, above 50: below, pushed up to end 8 px inside the viewport
    ["more room below but too little: pushed up", rect(100, 62, 180, 300), { width: 180, height: 200 }, { width: 1000, height: 372 }, "start", { left: 100, top: 164 }],
    // the same in a viewport too short for the popup: the top stays 8 px inside
    ["pushed up no further than 8 px from the top", rect(100, 62, 180, 80), { width: 180, height: 200 }, { width: 1000, height: 152 }, "start", { left: 100, top: 8 }],
    ["placed above but clipped at the top margin", rect(100, 100, 180, 780), { width: 180, height: 200 }, { width: 1000, height: 800 }, "start", { left: 100, top: 8 }],
    ["wider than the viewport less 16: starts 8 px from the left", rect(300, 50, 380, 80), { width: 1000, height: 100 }, { width: 800, height: 600 }, "start", { left: 8, top: 84 }],
    ["start near the right edge: moved left to stay 8 px inside", rect(700, 50, 780, 80), { width: 180, height: 100 }, { width: 800, height: 600 }, "start", { left: 612, top: 84 }],
    ["end: right edges aligned", rect(400, 50, 500, 80), { width: 200, height: 100 }, { width: 800, height: 600 }, "end", { left: 300, top: 84 }],
    ["end within 8 px of the right side", rect(700, 50, 795, 80), { width: 200, height: 100 }, { width: 800, height: 600 }, "end", { left: 592, top: 84 }],
    ["end within 8 px of the left side", rect(20, 50, 100, 80), { width: 200, height: 100 }, { width: 800, height: 600 }, "end", { left: 8, top: 84 }],
  ];
  it.each(cases)("%s", (_name, anchor, popup, viewport, align, expected) => {
    expect(placePopover(anchor, popup, viewport, align)).toEqual(expected);
  });

  it("uses the given gap and margin", () => {
    expect(placePopover(rect(0, 10, 50, 20), { width: 50, height: 50 }, { width: 500, height: 500 }, "start", 10, 20)).toEqual({ left: 20, top: 30 });
  });
});

describe("placeContextMenu", () => {
  const win = { width: 1000, height: 800 };
  it.each([
    ["at the pointer when it fits", 20, 20, win, { left: 20, top: 20 }],
    ["10 px from the right edge: right edge 8 px inside", 990, 100, win, { left: 792, top: 100 }],
    ["near the bottom: bottom edge 8 px inside", 100, 790, win, { left: 100, top: 492 }],
    ["in a window smaller than the menu: 8 px from the top-left", 150, 150, { width: 150, height: 150 }, { left: 8, top: 8 }],
  ])("%s", (_name, x, y, viewport, expected) => {
    expect(placeContextMenu(x, y, { width: 200, height: 300 }, viewport)).toEqual(expected);
  });
});
