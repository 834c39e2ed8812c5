// The settings of one run are there in the next: the appearance and the
// palette chosen from the menu, and a value the page keeps beside them. The
// first run chooses them and prints "SETTINGS stored"; a later run that finds
// them prints "SETTINGS kept".
const root = document.documentElement;
const look = () => [root.dataset.appearance, root.dataset.palette].join(" ");
await test.untilListening("app-menu");
if (localStorage.getItem("probe.folders") === null) {
  await test.chooseMenu("View", "Dark Appearance");
  await test.chooseMenu("View", "Theme: Miami");
  await until(() => look() === "dark miami", () => "the menu choices, look " + look(), 5000);
  localStorage.setItem("probe.folders", "there");
  test.print("SETTINGS stored");
  return "ok";
}
check(look() === "dark miami", "the appearance and palette after the restart: " + look());
test.print("SETTINGS kept");
return "ok";
