// The frame's dialogs and popups as a user meets them: opening, typing,
// confirming, Escape, clicks on the backdrop and presses outside.
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";
import { startDialogFixture } from "./dialogs-fixture.mjs";

let fixture;
before(async () => {
  fixture = await startDialogFixture();
});
after(async () => {
  await fixture?.close();
});

/** Opens the fixture, runs the body, and checks that the page threw nothing. */
async function withPage(query, body, options) {
  const ctx = await fixture.open(query, options);
  try {
    await body(ctx);
    assert.deepEqual(ctx.errors, []);
  } finally {
    await ctx.context.close();
  }
}

const backdrop = (page) => page.locator(".about-backdrop");
const clickBackdrop = (page) => page.mouse.click(6, 6);

describe("prompt", () => {
  test("opens focused with its text selected; typing replaces it and Enter confirms the text untrimmed", () =>
    withPage("show=prompt", async ({ page, log }) => {
      const dialog = page.getByRole("dialog", { name: "Rename page" });
      await dialog.waitFor();
      const field = dialog.getByLabel("Page name");
      assert.equal(await field.inputValue(), "Page 1");
      const sel = await field.evaluate((el) => [document.activeElement === el, el.selectionStart, el.selectionEnd]);
      assert.deepEqual(sel, [true, 0, 6]);
      assert.deepEqual(await dialog.locator(".unsaved-actions button").allTextContents(), ["Cancel", "OK"]);
      await page.keyboard.type("  Roadmap ");
      await page.keyboard.press("Enter");
      // The caller decides when to close: the prompt stays until then.
      assert.deepEqual(await log(), [["confirm", "  Roadmap "]]);
      assert.equal(await dialog.count(), 1);
    }));

  test("Enter with the text unchanged confirms the old name; the confirm button confirms too", () =>
    withPage("show=prompt&confirm=Rename", async ({ page, log }) => {
      await page.keyboard.press("Enter");
      await page.getByRole("button", { name: "Rename" }).click();
      assert.deepEqual(await log(), [
        ["confirm", "Page 1"],
        ["confirm", "Page 1"],
      ]);
    }));

  for (const [how, act] of [
    ["Escape in the field", (page) => page.keyboard.press("Escape")],
    ["Cancel", (page) => page.getByRole("button", { name: "Cancel" }).click()],
    ["a click on the backdrop", clickBackdrop],
  ]) {
    test(`${how} cancels`, () =>
      withPage("show=prompt", async ({ page, log }) => {
        await act(page);
        assert.deepEqual(await log(), [["cancel"]]);
        assert.equal(await backdrop(page).count(), 0);
      }));
  }

  test("a click inside the panel, or a drag from the field out onto the backdrop, does not cancel", () =>
    withPage("show=prompt", async ({ page, log }) => {
      await page.getByRole("heading", { name: "Rename page" }).click();
      const box = await page.getByLabel("Page name").boundingBox();
      await page.mouse.move(box.x + box.width - 4, box.y + box.height / 2);
      await page.mouse.down();
      await page.mouse.move(6, 6, { steps: 5 });
      await page.mouse.up();
      assert.deepEqual(await log(), []);
      assert.equal(await backdrop(page).count(), 1);
    }));
});

describe("About", () => {
  test("shows the product, version and identity lines; the website opens in a new window outside the host", () =>
    withPage("show=about", async ({ page, log }) => {
      const dialog = page.getByRole("dialog", { name: "TQ Orvane" });
      await dialog.waitFor();
      assert.equal(await dialog.locator(".about-version").textContent(), "Version 0.1.4");
      assert.match(await dialog.locator(".about-trademark").textContent(), /^TQ Orvane is part of .+\u2122$/);
      await dialog.locator(".link-btn").click();
      const [[what, url, target, features]] = await log();
      assert.deepEqual([what, target, features], ["window.open", "_blank", "noopener,noreferrer"]);
      assert.match(url, /^https:\/\//);
      assert.equal(await dialog.count(), 1);
    }));

  for (const [how, act] of [
    ["Close", (page) => page.getByRole("button", { name: "Close" }).click()],
    ["Escape pressed anywhere", (page) => page.keyboard.press("Escape")],
    ["a click on the backdrop", clickBackdrop],
  ]) {
    test(`closes on ${how}`, () =>
      withPage("show=about", async ({ page, log }) => {
        await page.getByRole("dialog").waitFor();
        await act(page);
        assert.deepEqual(await log(), [["close"]]);
        assert.equal(await backdrop(page).count(), 0);
      }));
  }
});

describe("Open Recent", () => {
  test("an empty list shows the sentence and only Close", () =>
    withPage("show=recent&empty=1", async ({ page }) => {
      const dialog = page.getByRole("dialog", { name: "Open Recent" });
      assert.equal(await dialog.locator("p").textContent(), "No recent files yet.");
      assert.deepEqual(await dialog.getByRole("button").allTextContents(), ["Close"]);
    }));

  test("lists names with paths in order; choosing a name opens that entry; Escape does nothing", () =>
    withPage("show=recent", async ({ page, log }) => {
      const dialog = page.getByRole("dialog", { name: "Open Recent" });
      assert.deepEqual(await dialog.locator(".recent-path").allTextContents(), [
        "/home/ann/Plans/roadmap.tqorvane",
        "/home/ann/org.tqorvane",
      ]);
      await page.keyboard.press("Escape");
      assert.equal(await dialog.count(), 1);
      await dialog.getByRole("button", { name: "org.tqorvane" }).click();
      assert.deepEqual(await log(), [["open", { path: "/home/ann/org.tqorvane", name: "org.tqorvane" }]]);
    }));

  test("Close and the backdrop dismiss it", () =>
    withPage("show=recent", async ({ page, log }) => {
      await page.getByRole("button", { name: "Close" }).click();
      await page.locator("#reopen").click();
      await clickBackdrop(page);
      assert.deepEqual(await log(), [["dismiss"], ["dismiss"]]);
    }));
});

describe("tips", () => {
  test("steps through the four tips, ignores Escape, and Get started marks them seen", () =>
    withPage("show=tips", async ({ page, log }) => {
      const dialog = page.locator(".tips-dialog");
      assert.equal(await dialog.locator(".tips-kicker").textContent(), "Welcome to TQ Orvane");
      const seen = [];
      for (let i = 1; i <= 3; i++) {
        seen.push([await dialog.locator("h2").textContent(), await dialog.locator(".tips-count").textContent()]);
        await page.keyboard.press("Escape");
        await dialog.getByRole("button", { name: "Next" }).click();
      }
      seen.push([await dialog.locator("h2").textContent(), await dialog.locator(".tips-count").textContent()]);
      assert.deepEqual(seen, [
        ["Start from a template", "1 of 4"],
        ["Connect shapes and they stay attached", "2 of 4"],
        ["Let the diagram tidy itself", "3 of 4"],
        ["Export when you are done", "4 of 4"],
      ]);
      assert.equal(await dialog.getByRole("button", { name: "Next" }).count(), 0);
      assert.equal(await page.evaluate(() => localStorage.getItem("tqorvane.tips.seen")), null);
      await dialog.getByRole("button", { name: "Get started" }).click();
      assert.deepEqual(await log(), [["close"]]);
      assert.equal(await page.evaluate(() => localStorage.getItem("tqorvane.tips.seen")), "1");
      // Opened again, it starts over at the first tip.
      await page.locator("#reopen").click();
      assert.equal(await dialog.locator(".tips-count").textContent(), "1 of 4");
    }));

  for (const [how, act] of [
    ["Close", (page) => page.getByRole("button", { name: "Close" }).click()],
    ["a click on the backdrop", clickBackdrop],
  ]) {
    test(`${how} marks the tips seen and closes`, () =>
      withPage("show=tips", async ({ page, log }) => {
        await act(page);
        assert.deepEqual(await log(), [["close"]]);
        assert.equal(await page.evaluate(() => localStorage.getItem("tqorvane.tips.seen")), "1");
      }));
  }
});

describe("popover", () => {
  const menu = (page) => page.locator(".floating-menu");

  test("opens 4 px under its anchor, on top of everything, left edges aligned", () =>
    withPage("show=popover&ax=100&ay=100", async ({ page }) => {
      await page.locator("#anchor").click();
      const m = await menu(page).boundingBox();
      assert.deepEqual([m.x, m.y], [100, 132]);
      assert.equal(await menu(page).getAttribute("role"), "listbox");
      assert.equal(await menu(page).getAttribute("aria-label"), "Color palette");
      assert.equal(await menu(page).evaluate((el) => [el.parentElement === document.body, getComputedStyle(el).zIndex].join()), "true,10000");
    }));

  test("goes above an anchor near the bottom, its bottom 4 px over the anchor", () =>
    withPage("show=popover&ax=100&ay=640", async ({ page }) => {
      await page.locator("#anchor").click();
      const m = await menu(page).boundingBox();
      assert.equal(m.y + m.height, 636);
    }));

  test("align end lines up the right edges", () =>
    withPage("show=popover&ax=400&ay=100&align=end", async ({ page }) => {
      await page.locator("#anchor").click();
      const m = await menu(page).boundingBox();
      assert.equal(m.x + m.width, 520);
    }));

  test("align end lines up the right edges exactly for a popup of fractional width", () =>
    withPage("show=popover&ax=400&ay=100&align=end&w=180.25", async ({ page }) => {
      await page.locator("#anchor").click();
      const m = await menu(page).boundingBox();
      assert.equal(m.width % 1, 0.25);
      assert.equal(m.x + m.width, 520);
    }));

  test("closes on Escape and on a press outside; a press on the anchor is left to the anchor", () =>
    withPage("show=popover", async ({ page, log }) => {
      await page.locator("#anchor").click();
      await page.keyboard.press("Escape");
      assert.equal(await menu(page).count(), 0);
      await page.locator("#anchor").click();
      await page.mouse.click(620, 40);
      assert.equal(await menu(page).count(), 0);
      await page.locator("#anchor").click();
      await menu(page).getByText("Option 2").click();
      assert.equal(await menu(page).count(), 1);
      await page.locator("#anchor").click();
      assert.equal(await menu(page).count(), 0);
      assert.deepEqual(await log(), [["anchor-click"], ["close"], ["anchor-click"], ["close"], ["anchor-click"], ["anchor-click"]]);
    }));
});

describe("context menu widget", () => {
  const menu = (page) => page.locator(".app-context-menu");

  test("shows items, shortcut, separator and submenus; a disabled or action-less item does nothing", () =>
    withPage("show=menu&x=20&y=20", async ({ page, log }) => {
      const m = await menu(page).boundingBox();
      assert.deepEqual([m.x, m.y], [20, 20]);
      assert.equal(await menu(page).locator(".app-context-shortcut").textContent(), "\u2318F");
      assert.equal(await menu(page).locator('[role="separator"]').count(), 1);
      await menu(page).getByRole("menuitem", { name: "Disabled" }).click({ force: true });
      await menu(page).getByRole("menuitem", { name: "No action" }).click();
      assert.deepEqual(await log(), []);
      assert.equal(await menu(page).count(), 1);
    }));

  test("hovering a submenu opens it, one level only; choosing a child runs it and closes", () =>
    withPage("show=menu&x=20&y=20", async ({ page, log }) => {
      const more = menu(page).getByRole("menuitem", { name: "More" });
      await menu(page).getByRole("menuitem", { name: "Closed sub" }).hover({ force: true });
      assert.equal(await page.locator(".app-context-submenu").count(), 0);
      await more.hover();
      assert.equal(await more.getAttribute("aria-expanded"), "true");
      const sub = page.locator(".app-context-submenu");
      await sub.getByRole("menuitem", { name: "Deeper" }).hover();
      assert.equal(await page.locator(".app-context-submenu").count(), 1);
      assert.equal(await page.getByText("Never shown").count(), 0);
      await sub.getByRole("menuitem", { name: "Deep item" }).click();
      assert.deepEqual(await log(), [["select", "deep"], ["close"]]);
    }));

  test("leaving a submenu's entry closes it", () =>
    withPage("show=menu&x=20&y=20", async ({ page }) => {
      await menu(page).getByRole("menuitem", { name: "More" }).hover();
      await menu(page).getByRole("menuitem", { name: "First" }).hover();
      assert.equal(await page.locator(".app-context-submenu").count(), 0);
    }));

  test("stays 8 px inside the window near its right and bottom edges", () =>
    withPage("show=menu&x=990&y=690", async ({ page }) => {
      const m = await menu(page).boundingBox();
      assert.equal(Math.round(m.x + m.width), 992);
      assert.equal(Math.round(m.y + m.height), 692);
    }));

  test("a menu of fractional width still ends exactly 8 px inside the window", () =>
    withPage("show=menu&x=990&y=690", async ({ page }) => {
      await page.addStyleTag({ content: ".app-context-menu { min-width: 200.5px }" });
      // The press outside closes the open menu; the click shows it again, measured anew.
      await page.locator("#reopen").click();
      const m = await menu(page).boundingBox();
      assert.equal(m.width, 200.5);
      assert.equal(m.x + m.width, 992);
    }));

  for (const [how, act] of [
    ["Escape", (page) => page.keyboard.press("Escape")],
    ["a press outside", (page) => page.mouse.click(700, 400)],
    ["a scroll", (page) => page.evaluate(() => document.body.dispatchEvent(new Event("scroll")))],
  ]) {
    test(`closes on ${how}`, () =>
      withPage("show=menu&x=20&y=20", async ({ page, log }) => {
        await act(page);
        assert.deepEqual(await log(), [["close"]]);
        assert.equal(await menu(page).count(), 0);
      }));
  }
});
