// The offered update installs, and the application restarts into it.
const prompt = () =>
  [...document.querySelectorAll('[role="dialog"]')].find((d) => d.querySelector("h2")?.textContent === "Update available");
const button = (root, text) => [...root.querySelectorAll("button")].find((b) => b.textContent === text);
const waitFor = async (fn, ms = 20000) => {
  for (let t = 0; t < ms; t += 50) {
    const v = fn();
    if (v) return v;
    await test.sleep(50);
  }
  return null;
};

const dialog = await waitFor(prompt);
if (!dialog) return "the update prompt did not appear";
test.print("TEXT " + [...dialog.querySelectorAll("p")].map((p) => p.textContent).join(" | "));
let last = "";
new MutationObserver(() => {
  const text = dialog.querySelector(".update-progress")?.textContent ?? "";
  if (text && text !== last) test.print("PROGRESS " + text);
  last = text;
}).observe(dialog, { subtree: true, childList: true, characterData: true });
button(dialog, "Install update").click();
await test.sleep(30000);
return "the application did not restart";
