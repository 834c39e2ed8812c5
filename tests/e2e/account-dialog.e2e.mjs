// The account dialog in the plain web page, opened as Help > "Haldenor
// Account…" would open it: its signed-out view and look, and the ways it
// closes. Outside the desktop host the account store never starts, so the
// page makes no request of its own to the account service.
import assert from "node:assert/strict";
import { describe, test } from "node:test";
import { openEditor } from "./harness.mjs";

async function withDialog(body) {
  const ctx = await openEditor();
  const requests = [];
  ctx.page.on("request", (r) => requests.push(r.url()));
  try {
    await ctx.page.evaluate(() => window.__tqTest.menu("help-account"));
    const dialog = ctx.page.getByRole("dialog", { name: "Sign in to Haldenor" });
    await dialog.waitFor();
    await body({ ...ctx, dialog });
    const base = new URL(ctx.page.url()).origin;
    assert.deepEqual(requests.filter((u) => !u.startsWith(base)), []);
    assert.deepEqual(ctx.errors, []);
  } finally {
    await ctx.close();
  }
}

describe("account dialog in the plain page", () => {
  test("shows the signed-out view over everything, in its own look", () =>
    withDialog(async ({ page, dialog }) => {
      assert.equal(await dialog.locator(".tq-account-eyebrow").textContent(), "Haldenor");
      assert.match(await dialog.textContent(), /Optional and free\. TQ Orvane works fully without an account\./);
      assert.deepEqual(await dialog.locator(".tq-account-row button").allTextContents(), ["Sign in with a passkey\u2026", "Not now"]);
      const look = await page.evaluate(() => {
        const css = (sel) => getComputedStyle(document.querySelector(sel));
        const panel = document.querySelector(".tq-account-panel").getBoundingClientRect();
        return {
          z: css(".tq-account-backdrop").zIndex,
          scrim: css(".tq-account-backdrop").backgroundColor,
          width: panel.width,
          radius: css(".tq-account-panel").borderRadius,
          primary: css(".tq-account-primary").backgroundImage,
          height: css(".tq-account-primary").height,
        };
      });
      assert.deepEqual(look, {
        z: "10050",
        scrim: "rgba(11, 31, 58, 0.35)",
        width: 460,
        radius: "14px",
        primary: "linear-gradient(90deg, rgb(255, 90, 95), rgb(255, 176, 46))",
        height: "30px",
      });
    }));

  for (const [how, act] of [
    ["Escape", (page) => page.keyboard.press("Escape")],
    ["Not now", (page) => page.getByRole("button", { name: "Not now" }).click()],
    ["the close button", (page) => page.getByRole("button", { name: "Close" }).click()],
    ["a press on the backdrop", (page) => page.mouse.click(8, 8)],
  ]) {
    test(`closes with ${how}`, () =>
      withDialog(async ({ page, dialog }) => {
        await act(page);
        await dialog.waitFor({ state: "detached" });
      }));
  }

  test("a press that starts in the panel and ends on the backdrop keeps it open", () =>
    withDialog(async ({ page, dialog }) => {
      const box = await dialog.boundingBox();
      await page.mouse.move(box.x + 40, box.y + 40);
      await page.mouse.down();
      await page.mouse.move(8, 8);
      await page.mouse.up();
      assert.equal(await dialog.count(), 1);
    }));
});
