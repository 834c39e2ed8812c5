// Running the event loop, ending the application and restarting it.

#include <gio/gio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <iostream>

#include "app_impl.h"
#include "software_paint.h"

namespace hostkit {

namespace {

[[noreturn]] void restart_process(AppImpl& app) {
  // Let the session bus forget this instance before the new one registers.
  if (GDBusConnection* bus = g_application_get_dbus_connection(G_APPLICATION(app.gapp))) {
    g_dbus_connection_flush_sync(bus, nullptr, nullptr);
    g_dbus_connection_close_sync(bus, nullptr, nullptr);
  }
  std::vector<char*> args;
  for (auto& a : app.argv) args.push_back(a.data());
  args.push_back(nullptr);
  // The new image decides again how it paints.
  drop_opengl_switches();
  // The path read at start: once an update has replaced the file, the
  // running image is no longer reachable through /proc/self/exe.
  if (!app.executable.empty()) execv(app.executable.c_str(), args.data());
  std::cerr << "restart failed: " << g_strerror(errno) << "\n";
  std::_Exit(1);
}

}  // namespace

void App::run(RunEventHandler on_event) {
  impl_->run_handler = std::move(on_event);
  {
    RunEvent ready(RunEvent::Kind::Ready);
    AppHandle handle(impl_);
    if (impl_->run_handler) impl_->run_handler(handle, ready);
  }
  char* args[] = {impl_->argv.empty() ? const_cast<char*>("hostkit") : impl_->argv[0].data(), nullptr};
  g_application_run(G_APPLICATION(impl_->gapp), 1, args);

  impl_->alive = false;
  {
    RunEvent exit_event(RunEvent::Kind::Exit, impl_->exit_code);
    AppHandle handle(impl_);
    if (impl_->run_handler) impl_->run_handler(handle, exit_event);
  }
  // Close the windows so that the web processes store what they hold.
  while (!impl_->windows.empty()) {
    WindowRec* rec = impl_->windows.back().get();
    gtk_widget_destroy(GTK_WIDGET(rec->window));  // the destroy handler forgets it
    if (!impl_->windows.empty() && impl_->windows.back().get() == rec) impl_->windows.pop_back();
  }
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
  std::cout.flush();
  if (impl_->exit_code == kRestartExitCode) restart_process(*impl_);
  std::exit(impl_->exit_code);
}

}  // namespace hostkit
