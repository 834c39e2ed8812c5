// One save of a file at a time. Commands run on worker threads; saves of one
// file run one after another, so that what each finds out about the file (its
// names, its attributes, a save of it that was cut short) still holds while it
// writes.
#pragma once

#include <string>

namespace tq::files::detail {

// Holds the lock of one key (a file's path, see save_key) for its scope; a
// second holder of the same key waits until the first lets go.
class PathLock {
 public:
  explicit PathLock(std::string key);
  ~PathLock();
  PathLock(const PathLock&) = delete;
  PathLock& operator=(const PathLock&) = delete;

 private:
  std::string key_;
};

// The key under which saves of `path` (links already followed) wait for each
// other: its folder with every link and "." or ".." resolved, joined with its
// name, so that two spellings of one path share one key.
std::string save_key(const std::string& path);

}  // namespace tq::files::detail
