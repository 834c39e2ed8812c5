// No newer version, or no usable feed: no prompt and no message.
const status = () => document.querySelector(".status-copy")?.textContent ?? "";
for (let t = 0; t < 10000 && !status(); t += 50) await test.sleep(50);
const before = status();
if (!before) return "the status line never showed";
await test.sleep(3000);
const prompt = [...document.querySelectorAll('[role="dialog"]')].find(
  (d) => d.querySelector("h2")?.textContent === "Update available",
);
if (prompt) return "an update prompt appeared";
if (status() !== before) return "the status line changed to: " + status();
return "ok";
