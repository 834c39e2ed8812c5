// The application with one addition for tests: the script named by
// TQ_TEST_SCRIPT runs in the main window's page after each load, and its
// result decides the exit status. The variable survives a restart, so the
// script runs again in the restarted process.
#include <cstdlib>

#include "app/shell.h"

int main(int argc, char** argv) {
  if (const char* script = std::getenv("TQ_TEST_SCRIPT")) hostkit::set_test_script(script);
  tq::app_main(argc, argv);
}
