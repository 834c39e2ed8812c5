#include "shell.h"

namespace tq {

hostkit::MenuResult build_app_menu(hostkit::AppHandle&) {
  hostkit::MenuResult result;
  result.menu = hostkit::Menu{};
  return result;
}

void on_app_menu_event(hostkit::AppHandle& app, const std::string& id) {
  app.emit("app-menu", id);
}

}  // namespace tq
