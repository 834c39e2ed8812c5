// Printing to a file through the real print dialog: the driver answers each
// print dialog by choosing the print-to-file printer and printing to the file
// it proposes, and checks the PDFs. CASES: for each print, the document to
// open first (none: the new document at start) and the PDF expected.
await ready();
for (const { open, pdf } of CASES) {
  if (open !== null) {
    await menu("file-open");
    await expectStatus("Opened " + open);
  }
  await menu("file-print");
  // The printout is complete when its size stops changing.
  let last = -1;
  await until(async () => {
    const st = await host.invoke("file_stat", { path: pdf });
    const done = st !== null && st.size > 0 && st.size === last;
    last = st ? st.size : -1;
    if (!done) await test.sleep(200);
    return done;
  }, "the printout " + pdf, 90000);
  test.print("PRINTED " + pdf + " " + document.getElementById("print-sheet").dataset.orientation);
}
return "ok";
