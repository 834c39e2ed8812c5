// The appearance, the palette and the window size chosen in one run are there
// in the next; screenshots of the window in light and dark appearance, each
// taken once the window shows it, are saved in SHOTS (the driver compares them).
const root = document.documentElement;
const look = () => [root.dataset.theme, root.dataset.appearance, root.dataset.palette].join(" ");
const size = () => host.invoke("plugin:window|inner_size");
const stored = () => JSON.parse(localStorage.getItem("tqorvane.window") ?? "null");
await test.untilListening("app-menu");

if (localStorage.getItem("test.restarted") === null) {
  localStorage.setItem("test.restarted", "1");
  await until(() => root.dataset.theme === "light", () => "the first run to be light, is " + look(), 5000);
  await test.screenshot(SHOTS + "/light.png");
  await test.chooseMenu("View", "Dark Appearance");
  await test.chooseMenu("View", "Theme: Miami");
  await until(() => look() === "dark dark miami", () => "the menu choices, look " + look(), 5000);
  await test.screenshot(SHOTS + "/dark.png");
  test.print("RESIZE 1000 700");
  let now = null;
  await until(async () => (now = await size()).width === 1000, () => "the window to be resized, size " + JSON.stringify(now), 5000);
  const want = await size();
  await until(() => stored()?.width === want.width && stored()?.height === want.height,
              () => "the window size to be stored: " + localStorage.getItem("tqorvane.window") + " for " + JSON.stringify(want), 5000);
  test.print("SIZE " + JSON.stringify(want));
  return "ok";
}
check(look() === "dark dark miami", "after the restart: " + look());
const want = stored();
let now = null;
await until(async () => (now = await size()).width === want?.width && now.height === want?.height,
            () => "the stored window size " + JSON.stringify(want) + ", is " + JSON.stringify(now), 5000);
test.print("SIZE " + JSON.stringify(await size()));
return "ok";
