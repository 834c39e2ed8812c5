// A document inside a shared apps folder: the agents' log, the marker and pausing.
await ready();
await menu("file-open"); // answered by the driver: DOC
await expectStatus("Opened Plan.tqorvane");
// An edit and a save rewrite the open-file marker twice.
await edit();
await test.sleep(500);
await saveNow();
const btn = () => $(".bot-btn");
await until(() => btn()?.getAttribute("aria-label") === "1 bot connected", () => "the indicator, label " + btn()?.getAttribute("aria-label"), 15000);
test.print("MARK indicator");
// The driver adds a log entry; it shows within one poll.
await until(() => btn()?.querySelector(".bot-badge")?.textContent === "1", "the new activity badge", 15000);
btn().click();
await until(() => $(".bot-pop") !== null, "the popover");
const names = [...document.querySelectorAll(".bot-pop .bot-name")].map((e) => e.textContent);
check(names.includes("<b>Ada</b>"), "names " + JSON.stringify(names));
check($(".bot-pop b") === null && $(".bot-pop img") === null, "a name was taken as markup");
check($(".bot-pop .bot-what").textContent === "reshaped the plan · Plan.tqorvane", "what " + $(".bot-pop .bot-what").textContent);
check(btn().querySelector(".bot-badge") === null, "opening the popover did not clear the badge");
const box = $(".bot-hold input");
// The setting is kept from one run to the next.
check(!box.disabled && box.checked === HOLD_AT_START, "pause control state");
box.click();
await until(() => localStorage.getItem("tq.bots.hold") === (HOLD_AT_START ? "0" : "1"), "the pause setting");
test.print("MARK paused");
await test.sleep(1500);
// Quitting with a clean document: closing the window, or a quit request to the application.
if (QUIT === "exit") host.invoke("plugin:process|exit", { code: 0 }).catch(() => {});
else test.closeWindow();
await test.sleep(10000);
return "the window stayed open";
