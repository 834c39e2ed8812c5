// Temporary folders, environment overrides and small file helpers for the
// file command tests.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tq::files::testing {

namespace fs = std::filesystem;

// A fresh folder under the system's temporary folder, removed afterwards
// (permissions are restored first so that removal works).
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const fs::path& path() const { return path_; }
  std::string operator/(const std::string& name) const { return (path_ / name).string(); }

 private:
  fs::path path_;
};

// Sets (or, with nullopt, unsets) an environment variable for one scope.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, std::optional<std::string> value);
  ~ScopedEnv();

 private:
  std::string name_;
  std::optional<std::string> old_;
};

std::string read_all(const fs::path& path);
void write_all(const fs::path& path, const std::string& bytes);
// Names in the folder, sorted.
std::vector<std::string> list_names(const fs::path& folder);

// Runs `body` on its own thread; false when it has not finished within the
// time, so that a blocking call fails the test instead of hanging it.
bool finishes_within(std::chrono::milliseconds time, std::function<void()> body);

}  // namespace tq::files::testing
