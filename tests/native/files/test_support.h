// Temporary folders, environment overrides and small file helpers for the
// file command tests (the folders and files are shared with the other native tests).
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "temp_files.h"

namespace tq::files::testing {

namespace fs = std::filesystem;

using tq::testing::list_names;
using tq::testing::read_all;
using tq::testing::TempDir;
using tq::testing::write_all;

// Sets (or, with nullopt, unsets) an environment variable for one scope.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, std::optional<std::string> value);
  ~ScopedEnv();

 private:
  std::string name_;
  std::optional<std::string> old_;
};

// Runs `body` on its own thread; false when it has not finished within the
// time, so that a blocking call fails the test instead of hanging it.
bool finishes_within(std::chrono::milliseconds time, std::function<void()> body);

}  // namespace tq::files::testing
