// The window is titled like its page, and keeps its title while the page has none.
const titled = async (want) => {
  for (let i = 0; i < 100 && (await test.windowTitle()) !== want; i++) await test.sleep(20);
  return (await test.windowTitle()) === want;
};
if (!(await titled(document.title))) return "window title " + (await test.windowTitle()) + ", page " + document.title;
document.title = "Plan.tqorvane \u2014 TQ Orvane";
if (!(await titled("Plan.tqorvane \u2014 TQ Orvane"))) return "window title " + (await test.windowTitle());
document.title = "";
await test.sleep(300);
if ((await test.windowTitle()) !== "Plan.tqorvane \u2014 TQ Orvane") return "an empty page title gave " + (await test.windowTitle());
return "ok";
