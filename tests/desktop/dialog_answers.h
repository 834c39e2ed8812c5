// Test-only answers to the native dialogs of the window under test.
#pragma once

namespace tq::testing {

// When TQ_TEST_DIALOGS names a file, answers the save and print dialogs that
// open, in order, with its lines:
//   save <absolute path>   choose that path in the next file dialog
//   cancel                 cancel the next file dialog
//   print <absolute path>  print to that PDF file with GTK's print-to-file
//                          printer in the next print dialog
// An overwrite question after a save answer is answered "Replace". Each
// dialog seen is reported on standard output as a line starting "DIALOG ".
void install_dialog_answers();

}  // namespace tq::testing
