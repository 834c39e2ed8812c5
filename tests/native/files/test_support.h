// Temporary folders, environment overrides and small file helpers for the
// file command tests (the folders and files are shared with the other native tests).
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <linux/capability.h>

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

// Takes the file-permission overrides out of the effective capabilities for
// one scope, so that a test run as root meets permissions as a user does.
class WithoutPermissionOverride {
 public:
  WithoutPermissionOverride();
  ~WithoutPermissionOverride();
  WithoutPermissionOverride(const WithoutPermissionOverride&) = delete;
  WithoutPermissionOverride& operator=(const WithoutPermissionOverride&) = delete;

 private:
  __user_cap_header_struct header_{};
  __user_cap_data_struct saved_[2]{};
  bool active_ = false;
};

// Starts `body` in a child process, which ends when it returns (or with the
// test process). Answers the child's process id.
int start_child(std::function<void()> body);
// Waits for a child and answers its status as waitpid gives it.
int wait_for_child(int pid);
// Runs `body` in a child process and answers the text it returned, or a
// description of how the child died.
std::string run_in_child(std::function<std::string()> body);

// In a mount namespace of its own, an empty file system over /proc, through
// which a save names its unnamed file: saves then create named files
// directly, as on file systems without unnamed files. For a child process
// (run_in_child); answers "" or why that is impossible here.
std::string hide_proc();

}  // namespace tq::files::testing
