// Work handed to the main thread (see main_thread.h).

#include "main_thread.h"

#include <atomic>
#include <thread>

namespace hostkit {

namespace {

std::atomic<std::thread::id> g_main_thread{};

}  // namespace

void mark_main_thread() { g_main_thread = std::this_thread::get_id(); }

void run_on_main_thread(GSourceFunc fn, gpointer data, GDestroyNotify destroy) {
  if (std::this_thread::get_id() == g_main_thread.load()) {
    g_main_context_invoke_full(nullptr, G_PRIORITY_DEFAULT, fn, data, destroy);
  } else {
    // A source of the default context runs only in the thread that iterates it.
    g_idle_add_full(G_PRIORITY_DEFAULT, fn, data, destroy);
  }
}

void run_on_main_thread(std::function<void()> fn) {
  run_on_main_thread(
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      new std::function<void()>(std::move(fn)), [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

}  // namespace hostkit
