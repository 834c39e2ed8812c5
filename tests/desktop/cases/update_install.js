// The offered update installs, and the application restarts into it.

const dialog = await until(prompt, "the update prompt", 20000);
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
