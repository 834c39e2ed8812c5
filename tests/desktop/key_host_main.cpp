// hostkit with the application's configuration and page and a one-item menu
// (Ctrl+E), for testing how keys travel between the page and the menu.
#include <cstdlib>

#include "app/shell.h"

int main(int argc, char** argv) {
  if (const char* script = std::getenv("TQ_TEST_SCRIPT")) hostkit::set_test_script(script);
  hostkit::Builder builder;
  builder
      .menu([](hostkit::AppHandle&) {
        hostkit::MenuResult result;
        result.menu = hostkit::Menu{};
        result.menu->add(hostkit::Submenu("File").item("probe-e", "Probe", "CmdOrCtrl+E"));
        return result;
      })
      .on_menu_event([](hostkit::AppHandle& app, const std::string& id) { app.emit("app-menu", id); });
  hostkit::App app = builder.build(tq::build_app_context(), argc, argv);
  app.run([](hostkit::AppHandle&, hostkit::RunEvent&) {});
}
