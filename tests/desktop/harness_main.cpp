// The application with one addition for tests: the script named by
// TQ_TEST_SCRIPT runs in the main window's page after each load, and its
// result decides the exit status. The variable survives a restart, so the
// script runs again in the restarted process. TQ_TEST_DIALOGS answers the
// save and print dialogs (dialog_answers.h).
#include <cstdlib>

#include "app/shell.h"
#include "dialog_answers.h"

int main(int argc, char** argv) {
  if (const char* script = std::getenv("TQ_TEST_SCRIPT")) hostkit::set_test_script(script);
  tq::testing::install_dialog_answers();
  tq::app_main(argc, argv);
}
