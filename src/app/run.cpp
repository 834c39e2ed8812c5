#include <pthread.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iostream>
#include <optional>
#include <system_error>
#include <thread>

#include "commands.h"
#include "shell.h"

namespace tq {

namespace {

int g_argc = 0;
char** g_argv = nullptr;

constexpr std::size_t kContextStackSize = 8 * 1024 * 1024;

struct ContextJob {
  std::optional<hostkit::Context> context;
  std::string error;
};

void* build_context_thread(void* data) {
  auto* job = static_cast<ContextJob*>(data);
  try {
    job->context = build_app_context();
  } catch (const std::exception& e) {
    job->error = e.what();
  } catch (...) {
    job->error = "unknown error";
  }
  return nullptr;
}

// Builds the application context on a thread of its own with a large stack.
hostkit::Context build_context_on_startup_thread() {
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, kContextStackSize);
  pthread_t thread;
  ContextJob job;
  int rc = pthread_create(&thread, &attr, build_context_thread, &job);
  pthread_attr_destroy(&attr);
  if (rc != 0) {
    std::cerr << "unable to create thread with 8MiB stack: " << std::strerror(rc) << std::endl;
    std::abort();
  }
  pthread_join(thread, nullptr);
  if (!job.context) {
    std::cerr << "creating the generated application context failed: " << job.error << std::endl;
    std::exit(101);
  }
  return std::move(*job.context);
}

}  // namespace

int app_main(int argc, char** argv) {
  g_argc = argc;
  g_argv = argv;
  run();
}

void run() {
  hostkit::Builder builder;
  builder.plugin(hostkit::plugins::opener())
      .plugin(hostkit::plugins::dialog())
      .plugin(hostkit::plugins::updater())
      .plugin(hostkit::plugins::process())
      .invoke_handler(handle_invoke, command_names())
      .menu(build_app_menu)
      .on_menu_event(on_app_menu_event)
      .setup(setup_app)
      .launch_paths(collect_launch_paths);

  hostkit::Context context = build_context_on_startup_thread();
  std::optional<hostkit::App> app;
  try {
    app.emplace(builder.build(std::move(context), g_argc, g_argv));
  } catch (const std::exception& e) {
    std::cerr << "error while building the application: " << e.what() << std::endl;
    std::exit(1);
  }
  hostkit::AppHandle handle = app->handle();
  set_exit_request([handle](int code) { handle.exit(code); });
  set_event_emitter([handle](const std::string& event, const nlohmann::json& payload) { handle.emit(event, payload); });
  app->run(on_run_event);
}

std::vector<std::string> collect_launch_paths(int argc, char** argv) {
  std::vector<std::string> paths;
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    if (!arg || arg[0] == '\0' || arg[0] == '-') continue;
    // Arguments that are not UTF-8 text cannot be handed to the page; skip them.
    if (!g_utf8_validate(arg, -1, nullptr)) continue;
    struct stat st;
    if (stat(arg, &st) != 0) continue;
    char* absolute = g_canonicalize_filename(arg, nullptr);
    paths.emplace_back(absolute);
    g_free(absolute);
  }
  return paths;
}

std::string setup_app(hostkit::App& app) {
  // The translucent backdrop behind the page exists only on macOS; here the
  // window keeps its plain background.
  auto paths = collect_launch_paths(g_argc, g_argv);
  if (!paths.empty()) spawn_open_paths_notifier(app.handle(), std::move(paths));
  return "";
}

void on_run_event(hostkit::AppHandle& app, hostkit::RunEvent& event) {
  switch (event.kind()) {
    case hostkit::RunEvent::Kind::ExitRequested: {
      if (exit_permitted) return;
      if (!document_dirty) return;
      if (event.exit_code() == hostkit::kRestartExitCode) return;
      event.prevent_exit();
      app.emit("app-exit-requested", nullptr);
      return;
    }
    case hostkit::RunEvent::Kind::OpenFiles:
      spawn_open_paths_notifier(app, paths_from_file_urls(event.urls()));
      return;
    case hostkit::RunEvent::Kind::PageLost:
      // The unsaved document lived in the page that just died; holding an exit back for it
      // would only leave a window that cannot be closed. The reloaded page reports afresh.
      document_dirty = false;
      return;
    default:
      return;
  }
}

std::vector<std::string> paths_from_file_urls(const std::vector<std::string>& urls) {
  std::vector<std::string> paths;
  for (const auto& url : urls) {
    char* host = nullptr;
    char* path = g_filename_from_uri(url.c_str(), &host, nullptr);
    // A file URL naming another machine does not name a file here, even
    // though its path part would convert.
    bool local = !host || g_ascii_strcasecmp(host, "localhost") == 0;
    g_free(host);
    if (!path || !local) {  // not a local file URL
      g_free(path);
      continue;
    }
    char* text = g_utf8_make_valid(path, -1);
    paths.emplace_back(text);
    g_free(text);
    g_free(path);
  }
  return paths;
}

void spawn_open_paths_notifier(const hostkit::AppHandle& app, std::vector<std::string> paths) {
  if (paths.empty()) return;
  try {
    std::thread(open_paths_notifier, app, std::move(paths)).detach();
  } catch (const std::system_error& e) {
    std::cerr << "failed to spawn thread: " << e.what() << std::endl;
    std::abort();
  }
}

void open_paths_notifier(hostkit::AppHandle app, std::vector<std::string> paths) {
  std::this_thread::sleep_for(std::chrono::milliseconds(400));  // resumes after signals
  nlohmann::json list = nlohmann::json::array();
  for (const auto& p : paths) list.push_back(p);
  // A page that is still loading has not subscribed yet; the paths then
  // wait for its subscription instead of being lost.
  app.emit_or_queue("app-open-path", list);
}

}  // namespace tq
