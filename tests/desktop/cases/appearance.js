// The appearance in the real window: the platform marker of a desktop host
// that is not a Mac, then a choice of dark and the Matrix palette made with
// the title bar's controls, found again after a restart.
const root = document.documentElement;
await until(() => $(".appearance-toggle"), "the appearance toggle");
const attrs = () => JSON.stringify([root.dataset.platform, root.dataset.app, root.dataset.appearance, root.dataset.theme, root.dataset.palette]);

expect(root.dataset.platform === "windows", "platform " + root.dataset.platform);
// Not a Mac: no room is made for window buttons over the title bar.
expect(getComputedStyle(document.querySelector(".titlebar")).paddingLeft === "12px", "title bar padding " + getComputedStyle(document.querySelector(".titlebar")).paddingLeft);
expect(getComputedStyle(document.querySelector(".titlebar-rule")).display !== "none", "the title-bar rule is hidden");

if (localStorage.getItem("tqorvane.palette") === "matrix") {
  expect(attrs() === JSON.stringify(["windows", "tqorvane", "dark", "dark", "matrix"]), "after the restart " + attrs());
  expect(document.querySelector(".appearance-btn.is-active")?.textContent === "Dark", "active appearance button");
  expect(document.querySelector(".palette-picker-label")?.textContent === "Matrix", "picker label");
  expect(getComputedStyle(document.body).backgroundColor === "rgb(5, 8, 5)", "body " + getComputedStyle(document.body).backgroundColor);
  test.print("MARK found");
  return verdict();
}

[...document.querySelectorAll(".appearance-btn")].find((b) => b.textContent === "Dark").click();
document.querySelector(".palette-picker-btn").click();
await until(() => $(".palette-option"), "the palette list");
[...document.querySelectorAll(".palette-option")].find((b) => b.textContent === "Matrix").click();
await until(() => root.dataset.palette === "matrix", "the Matrix palette");
expect(attrs() === JSON.stringify(["windows", "tqorvane", "dark", "dark", "matrix"]), "after choosing " + attrs());
expect(localStorage.getItem("tqorvane.appearance") === "dark", "stored appearance");
if (fails.length) return verdict();
test.print("MARK stored");
host.invoke("allow_app_exit").catch(() => {});
await test.sleep(5000);
return "still running after allow_app_exit";
