// The application with two additions for tests: the script named by
// TQ_TEST_SCRIPT runs in the main window's page after each load, and its
// result decides the exit status. The variable survives a restart, so the
// script runs again in the restarted process. TQ_TEST_DIALOGS answers the
// file and print dialogs (dialog_answers.h). TQ_TEST_UPDATE_FEED,
// TQ_TEST_UPDATE_PUBKEY and TQ_TEST_UPDATE_CA point the updater at a test
// feed, the test's own signing key and the test's certificate authority.
// TQ_TEST_PRELUDE names a script run in the page before its own scripts at
// each load (the account cases route the account service's requests to the
// test's stand-in with it).
#include <cstdlib>

#include "app/shell.h"
#include "dialog_answers.h"

namespace {

std::string env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

}  // namespace

int main(int argc, char** argv) {
  if (const char* script = std::getenv("TQ_TEST_SCRIPT")) hostkit::set_test_script(script);
  if (const char* prelude = std::getenv("TQ_TEST_PRELUDE")) hostkit::set_test_prelude(prelude);
  tq::testing::install_dialog_answers();
  hostkit::set_test_updater({env("TQ_TEST_UPDATE_FEED"), env("TQ_TEST_UPDATE_PUBKEY"), env("TQ_TEST_UPDATE_CA")});
  tq::app_main(argc, argv);
}
