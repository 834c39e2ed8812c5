// A refused write leaves the file and the document as they were.
await ready();
await menu("file-open"); // answered by the driver: ro/locked.tqorvane
await expectStatus("Opened locked.tqorvane");
await edit();
await menu("file-save");
await expectStatus("Could not save the diagram.");
check(isDirty() && titleName() === "locked.tqorvane", "a failed save changed the document's state");
return "ok";
