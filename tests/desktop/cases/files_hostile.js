// Documents that are small as files and ask much of the editor, opened in turn
// through the open dialog. CASES (from the driver) lists, in the dialog's
// order, each file's name, the status line it must bring, whether its page is
// then exported as PNG (through the save dialog that follows) and how many
// objects Ctrl+A then selects. Each must open, or be refused, within GUARD_MS,
// which only a hang runs into; the editor must answer afterwards: the export
// is written, Ctrl+A selects, the format panel shows the selection, and a page
// can be added, or, at 1,000 pages, the status line says why not.
await ready();
const tabs = () => document.querySelectorAll(".page-tab").length;
let edited = false;
for (const { name, status, exportPng, objects } of CASES) {
  const started = Date.now();
  await menu("file-open");
  // The page added to the document before asks whether to keep it.
  if (edited) await answerQuestion("Don't Save");
  await expectStatus(status, GUARD_MS);
  test.print(`OPENED ${name} ${Date.now() - started} ms`);
  if (exportPng) {
    await menu("file-export-png");
    await expectStatus(`Exported ${name}.png`, GUARD_MS);
    test.print(`EXPORTED ${name} ${Date.now() - started} ms`);
  }
  window.dispatchEvent(new KeyboardEvent("keydown", { key: "a", code: "KeyA", ctrlKey: true, bubbles: true, cancelable: true }));
  // One shape selected shows its text in the format panel; several, or none, show no text field of one shape.
  await until(() => (objects === 0 ? $(".format-panel .panel-empty") !== null : $(".format-panel .panel-empty") === null), `${name}: the selection of ${objects}`, GUARD_MS);
  const before = tabs();
  await menu("insert-page");
  const refusal = before === 1000 ? "Not done: the diagram would have more than 1,000 pages." : null;
  if (refusal) await expectStatus(refusal, GUARD_MS);
  else await until(() => tabs() === before + 1, `${name}: the added page`, GUARD_MS);
  check(statusText() === (refusal ?? (exportPng ? `Exported ${name}.png` : status)), `${name}: status ${statusText()}`);
  test.print(`ANSWERED ${name} ${Date.now() - started} ms`);
  // A refused page leaves the document as it was opened: no question before the next.
  edited = refusal === null;
}
return "ok";
