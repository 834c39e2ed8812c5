// Put in front of the update cases: finding the update prompt and its buttons.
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
