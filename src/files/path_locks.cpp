/*
 * Saves of one file are serialized through a process-wide set of held keys under one mutex: a
 * PathLock waits until its key is absent, adds it, and removes it when destroyed. save_key makes
 * the key by resolving the folder with realpath.
 */
#include "path_locks.h"

#include "file_paths.h"

#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <set>

namespace tq::files::detail {
namespace {

std::mutex g_lock;
std::condition_variable g_released;
std::set<std::string> g_held;

}  // namespace

PathLock::PathLock(std::string key) : key_(std::move(key)) {
  std::unique_lock<std::mutex> hold(g_lock);
  g_released.wait(hold, [&] { return !g_held.contains(key_); });
  g_held.insert(key_);
}

PathLock::~PathLock() {
  {
    const std::lock_guard<std::mutex> hold(g_lock);
    g_held.erase(key_);
  }
  // Waiters wait on different keys, so all are woken and each rechecks its own; waking one could
  // wake a waiter whose key is still held and leave the freed key's waiter asleep.
  g_released.notify_all();
}

std::string save_key(const std::string& path) {
  char* real = ::realpath(folder_of(path).c_str(), nullptr);
  // When the folder cannot be resolved, for example because it does not exist, the key is the path
  // as given, so two spellings of it no longer share one key.
  if (!real) return path;
  const std::string folder = real;
  std::free(real);
  return join(folder, name_of(path));
}

}  // namespace tq::files::detail
