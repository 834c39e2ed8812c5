// A document handed over on the command line (or by a later launch) opens.
await ready();
test.print("MARK ready");
await expectStatus("Opened " + WANT, 20000);
check(titleName() === WANT && !isDirty(), "title " + titleName());
return "ok";
