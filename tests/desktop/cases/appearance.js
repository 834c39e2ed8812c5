// The appearance in the real window: the platform marker of a desktop host
// that is not a Mac, then a choice of dark and the Matrix palette made with
// the title bar's controls, found again after a restart.
const root = document.documentElement;
const until = async (cond) => {
  for (let i = 0; i < 200 && !cond(); i++) await test.sleep(50);
  return cond();
};
if (!(await until(() => document.querySelector(".appearance-toggle")))) return "the appearance toggle never showed";
const fails = [];
const check = (cond, what) => { if (!cond) fails.push(what); };
const attrs = () => JSON.stringify([root.dataset.platform, root.dataset.app, root.dataset.appearance, root.dataset.theme, root.dataset.palette]);

check(root.dataset.platform === "windows", "platform " + root.dataset.platform);
// Not a Mac: no room is made for window buttons over the title bar.
check(getComputedStyle(document.querySelector(".titlebar")).paddingLeft === "12px", "title bar padding " + getComputedStyle(document.querySelector(".titlebar")).paddingLeft);
check(getComputedStyle(document.querySelector(".titlebar-rule")).display !== "none", "the title-bar rule is hidden");

if (localStorage.getItem("tqorvane.palette") === "matrix") {
  check(attrs() === JSON.stringify(["windows", "tqorvane", "dark", "dark", "matrix"]), "after the restart " + attrs());
  check(document.querySelector(".appearance-btn.is-active")?.textContent === "Dark", "active appearance button");
  check(document.querySelector(".palette-picker-label")?.textContent === "Matrix", "picker label");
  check(getComputedStyle(document.body).backgroundColor === "rgb(5, 8, 5)", "body " + getComputedStyle(document.body).backgroundColor);
  test.print("MARK found");
  return fails.length ? fails.join("; ") : "ok";
}

[...document.querySelectorAll(".appearance-btn")].find((b) => b.textContent === "Dark").click();
document.querySelector(".palette-picker-btn").click();
if (!(await until(() => document.querySelector(".palette-option")))) return "the palette list never opened";
[...document.querySelectorAll(".palette-option")].find((b) => b.textContent === "Matrix").click();
await until(() => root.dataset.palette === "matrix");
check(attrs() === JSON.stringify(["windows", "tqorvane", "dark", "dark", "matrix"]), "after choosing " + attrs());
check(localStorage.getItem("tqorvane.appearance") === "dark", "stored appearance");
if (fails.length) return fails.join("; ");
test.print("MARK stored");
window.__TQ_HOST__.invoke("allow_app_exit").catch(() => {});
await test.sleep(5000);
return "still running after allow_app_exit";
