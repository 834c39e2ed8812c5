// Started without a usable cache folder, twice (RUN, from the driver): the
// editor comes up, and the look chosen from the menu in the first run is the
// one the second run starts with.
const root = document.documentElement;
const look = () => [root.dataset.appearance, root.dataset.palette].join(" ");
await until(() => $(".doc-title"), "the editor", 60000);
await test.untilListening("app-menu");
if (RUN === "first") {
  check(look() !== "dark miami", "a new user starts with " + look());
  check(await test.chooseMenu("View", "Dark Appearance"), "no View > Dark Appearance");
  check(await test.chooseMenu("View", "Theme: Miami"), "no View > Theme: Miami");
  await until(() => look() === "dark miami" && localStorage.getItem("tqorvane.appearance") === "dark"
                    && localStorage.getItem("tqorvane.palette") === "miami",
              () => "the chosen look to be stored, look " + look(), 5000);
} else {
  check(look() === "dark miami", "after the restart the look is " + look());
}
return "ok";
