// The appearance, the palette and the window size chosen in one run are there
// in the next; screenshots of the window in light and dark appearance are
// saved for a person to look at.
const host = window.__TQ_HOST__;
if (!location.search.includes("tqtest")) {
  localStorage.setItem("tqorvane.tips.seen", "1");
  location.replace(location.pathname + "?tqtest=1");
  await new Promise(() => {});
}
const until = async (cond, ms = 5000) => {
  for (let i = 0; i < ms / 20 && !(await cond()); i++) await test.sleep(20);
  return cond();
};
const root = document.documentElement;
const look = () => [root.dataset.theme, root.dataset.appearance, root.dataset.palette].join(" ");
const size = () => host.invoke("plugin:window|inner_size");
const stored = () => JSON.parse(localStorage.getItem("tqorvane.window") ?? "null");
await test.untilListening("app-menu");

if (localStorage.getItem("test.restarted") === null) {
  localStorage.setItem("test.restarted", "1");
  if (!(await until(() => root.dataset.theme === "light"))) return "the first run is not light: " + look();
  test.print("SHOT light");
  await test.sleep(1500);
  await test.chooseMenu("View", "Dark Appearance");
  await test.chooseMenu("View", "Theme: Miami");
  if (!(await until(() => look() === "dark dark miami"))) return "after the menu choices: " + look();
  test.print("SHOT dark");
  await test.sleep(1500);
  test.print("RESIZE 1000 700");
  if (!(await until(async () => (await size()).width === 1000))) return "the window was not resized: " + JSON.stringify(await size());
  const want = await size();
  if (!(await until(() => stored()?.width === want.width && stored()?.height === want.height))) {
    return "the window size was not stored: " + localStorage.getItem("tqorvane.window") + " for " + JSON.stringify(want);
  }
  test.print("SIZE " + JSON.stringify(want));
  return "ok";
}
if (look() !== "dark dark miami") return "after the restart: " + look();
const want = stored();
if (!(await until(async () => (await size()).width === want?.width && (await size()).height === want?.height))) {
  return "the window size " + JSON.stringify(await size()) + " is not the stored " + JSON.stringify(want);
}
test.print("SIZE " + JSON.stringify(await size()));
return "ok";
