// One save of a file at a time. Commands run on worker threads, and two saves
// of one file at once would race for the name under which each holds its new
// content before it takes the file's place.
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
