// Put in front of the cases where closing or quitting meets the
// unsaved-changes question (after the editor's helpers).
const question = () => $(".unsaved-dialog");
/** Waits for the question that `how` asked (checking its text when given), presses `label` and waits for it to go. */
async function answer(how, label, text = null) {
  await until(() => question() !== null, how + " to ask the question", 3000);
  const asked = document.getElementById("unsaved-copy").textContent;
  check(text === null || asked === text, "question " + JSON.stringify(asked));
  // Printed before the click: after Don't Save the process may end at once.
  test.print("ANSWER " + label);
  [...question().querySelectorAll("button")].find((b) => b.textContent === label).click();
  await until(() => question() === null, "the question to go after " + label, 3000);
}
