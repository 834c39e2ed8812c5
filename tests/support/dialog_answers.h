// Test-only answers to the native dialogs of the window under test.
#pragma once

namespace tq::testing {

// When TQ_TEST_DIALOGS names a file, answers the file and print dialogs that
// open, in order, with its lines, as a user would with the real dialogs:
//   save <absolute path>   in the next file dialog, a save one, go to the
//                          path's folder, type its name and press Save
//   open <absolute path>   in the next file dialog, an open one, type the path
//                          into the location field and press Open (a path
//                          that does not exist is taken too)
//   cancel                 cancel the next dialog
//   print <absolute path>  in the next print dialog, print to that PDF file
//                          with GTK's print-to-file printer
//   print-proposed         in the next print dialog, choose GTK's print-to-file
//                          printer in the list of printers and print to the
//                          file the dialog proposes
// A dialog with no line left, or whose line does not fit it, is cancelled.
// An overwrite question after a save answer is answered "Replace". A message
// of the application's own (a GtkMessageDialog) is closed with its button
// of the response "close" and takes no line.
//
// Each dialog is reported on standard output as a line "DIALOG {json}":
//   {"dialog":"file","action":"save"|"open"|...,"title":...,
//    "filters":[{"name":...,"patterns":[...]}],"folder":<the folder it opened in, or null>,
//    "name":<proposed name, save only>}
//   {"dialog":"replace"}
//   {"dialog":"message","type":"error"|"warning"|"other","title":...,"text":...,
//    "secondary":...,"button":<the label of its closing button>}
//   {"dialog":"print","title":...,"orientation":"portrait"|"landscape"|...},
//   then {"dialog":"print-to","uri":...}
// and each press of a dialog's accepting button as "ANSWERED <µs since the epoch>".
void install_dialog_answers();

}  // namespace tq::testing
