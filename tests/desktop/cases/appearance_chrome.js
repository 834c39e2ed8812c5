// The native chrome follows the appearance: after each choice made with the
// title bar's toggle, a picture of the window for the driver, which reads the
// menu bar strip. DESKTOP is the desktop's own variant, which "System" keeps;
// WebKit's colour scheme follows the same setting, so the page's resolved
// theme shows when the shell has applied the choice.
const root = document.documentElement;
await until(() => $(".appearance-toggle"), "the appearance toggle");
const schemeIsDark = () => matchMedia("(prefers-color-scheme: dark)").matches;
const steps = [["System", DESKTOP], ["Dark", "dark"], ["Light", "light"], ["System", DESKTOP]];
for (const [i, [label, theme]] of steps.entries()) {
  [...document.querySelectorAll(".appearance-btn")].find((b) => b.textContent === label).click();
  await until(() => schemeIsDark() === (theme === "dark") && root.dataset.theme === theme,
              () => `${label}: the window's colour scheme ${schemeIsDark() ? "dark" : "light"}, the page's theme ${root.dataset.theme}`);
  const path = `${DIR}/chrome-${DESKTOP}-${i}.png`;
  await test.screenshot(path);
  test.print(`SHOT ${label} ${theme} ${path}`);
}
return verdict();
