// Put in front of the update cases: finding the update prompt and its buttons.
const prompt = () =>
  [...document.querySelectorAll('[role="dialog"]')].find((d) => d.querySelector("h2")?.textContent === "Update available");
const button = (root, text) => [...root.querySelectorAll("button")].find((b) => b.textContent === text);
