// Saves again and again until the driver ends the process.
await ready();
await edit();
await saveNow(); // answered by the driver: busy.tqorvane
test.print("MARK saving");
for (let i = 0; i < 100000; i++) {
  await menu(i % 2 ? "insert-page" : "view-grid");
  await until(isDirty, "the edit");
  await saveNow();
}
return "ok";
