// The native shell: start-up, the run-event handler, the open-paths
// notifier, the configuration and the menu.
#pragma once

#include <string>
#include <vector>

#include "hostkit.h"

namespace tq {

// The process entry: runs the application; never returns.
[[noreturn]] int app_main(int argc, char** argv);
[[noreturn]] void run();

// The configuration, the embedded page and the permission table.
hostkit::Context build_app_context();

std::string setup_app(hostkit::App& app);
void on_run_event(hostkit::AppHandle& app, hostkit::RunEvent& event);

// The process arguments after the first that do not begin with "-" and name
// an existing file or folder, made absolute, in order.
std::vector<std::string> collect_launch_paths(int argc, char** argv);

// The local file paths named by the system's file URLs, in order; other URLs
// are skipped and bytes that are not UTF-8 become U+FFFD.
std::vector<std::string> paths_from_file_urls(const std::vector<std::string>& urls);

// Starts a thread that tells the page, 400 ms later, which paths to open.
void spawn_open_paths_notifier(const hostkit::AppHandle& app, std::vector<std::string> paths);
void open_paths_notifier(hostkit::AppHandle app, std::vector<std::string> paths);

// The menu bar's tree: eight submenus of application items, separators and
// standard items; "About" is followed by the product name.
hostkit::Menu app_menu_tree(const std::string& product_name);
hostkit::MenuResult build_app_menu(hostkit::AppHandle& app);
void on_app_menu_event(hostkit::AppHandle& app, const std::string& id);

}  // namespace tq
