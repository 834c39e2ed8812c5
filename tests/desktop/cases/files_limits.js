// Documents at the bounds of what the reader opens, in the window. From one
// shape, rounds of Select All and Duplicate: the round that would put more
// than 25,000 shapes on the page is refused with a status line naming the
// bound, and makes no undo step; the document saves and opens again. Then a
// compact document of 99,996 shapes opens, saves pretty-printed and opens
// again. The dialogs are answered by the driver, in order: open the one
// shape, save, open the saved file, open the compact file, save, open that.
await ready();
const objects = () => hook.state().document.pages.reduce((n, p) => n + p.layers.reduce((m, l) => m + l.objects.length, 0), 0);
const selectAll = () => window.dispatchEvent(new KeyboardEvent("keydown", { key: "a", code: "KeyA", ctrlKey: true, bubbles: true, cancelable: true }));
const openAnswered = async (name) => {
  await menu("file-open");
  await expectStatus(`Opened ${name}`, GUARD_MS);
};

await openAnswered("one.tqorvane");
for (let round = 1; round <= 14; round++) {
  selectAll();
  await menu("edit-duplicate");
  await until(() => objects() === 2 ** round, () => `round ${round}: ${objects()} shapes`, GUARD_MS);
}
selectAll();
await menu("edit-duplicate");
await expectStatus(REFUSED, GUARD_MS);
check(objects() === 16_384, `${objects()} shapes after the refused round`);
// The refused round made no undo step: undo takes back the round before it.
await menu("edit-undo");
await until(() => objects() === 8192, () => `${objects()} shapes after one undo`, GUARD_MS);
await menu("edit-redo");
await until(() => objects() === 16_384, () => `${objects()} shapes after the redo`, GUARD_MS);
await saveNow("file-save-as", "limits.tqorvane");
await openAnswered("limits.tqorvane");
check(objects() === 16_384, `${objects()} shapes opened again`);

await openAnswered("compact.tqorvane");
check(objects() === 99_996, `${objects()} shapes of the compact document`);
await saveNow("file-save-as", "pretty.tqorvane");
await openAnswered("pretty.tqorvane");
check(objects() === 99_996, `${objects()} shapes opened again from the pretty-printed file`);
return "ok";
