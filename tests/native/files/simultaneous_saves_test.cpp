// Saves of one file at the same moment, as commands on worker threads make
// them: each succeeds in turn and the file ends whole.
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "file_commands.h"
#include "test_support.h"

namespace tq::files {
namespace {

using testing::list_names;
using testing::read_all;
using testing::TempDir;
using testing::write_all;
namespace fs = std::filesystem;

// A content of its own for each thread and save: "<thread> <save>" repeated.
std::string content(int thread, int save) {
  const std::string mark = std::to_string(thread) + " " + std::to_string(save) + ";";
  std::string out;
  while (out.size() < 96 * 1024) out += mark;
  return out;
}

struct Target {
  const char* name;
  // Prepares the folder and answers the spellings of one path that the threads save to.
  std::function<std::vector<std::string>(const TempDir& dir)> prepare;
};

void PrintTo(const Target& t, std::ostream* os) { *os << t.name; }

class SimultaneousSaves : public ::testing::TestWithParam<Target> {};

TEST_P(SimultaneousSaves, AllSucceedAndTheFileEndsWhole) {
  TempDir dir;
  const std::vector<std::string> spellings = GetParam().prepare(dir);
  constexpr int kThreads = 8, kSaves = 40;
  std::mutex lock;
  std::vector<std::string> failures;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int s = 0; s < kSaves; ++s) {
        const std::string text = content(t, s);
        const auto r = write_file_bytes(spellings[(t + s) % spellings.size()], Bytes(text.begin(), text.end()));
        if (!r.ok()) {
          const std::lock_guard<std::mutex> hold(lock);
          failures.push_back(r.error());
        }
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(failures, std::vector<std::string>{});

  const std::string last = read_all(spellings[0]);
  bool whole = false;
  for (int t = 0; t < kThreads && !whole; ++t)
    for (int s = 0; s < kSaves && !whole; ++s) whole = last == content(t, s);
  EXPECT_TRUE(whole) << "the file holds " << last.size() << " bytes of no single save";
}

INSTANTIATE_TEST_SUITE_P(
    WriteFileBytes, SimultaneousSaves,
    ::testing::Values(Target{"a_new_file_spelled_three_ways",
                             [](const TempDir& dir) {
                               fs::create_directories(dir.path() / "docs/sub");
                               return std::vector<std::string>{dir / "docs/plan.tqorvane", dir / "docs/./plan.tqorvane",
                                                               dir / "docs/sub/../plan.tqorvane"};
                             }},
                      Target{"a_file_behind_a_link_and_its_own_name",
                             [](const TempDir& dir) {
                               write_all(dir / "plan.tqorvane", "old");
                               fs::create_symlink("plan.tqorvane", dir.path() / "link.tqorvane");
                               return std::vector<std::string>{dir / "plan.tqorvane", dir / "link.tqorvane"};
                             }},
                      Target{"a_file_with_a_second_name",
                             [](const TempDir& dir) {
                               write_all(dir / "plan.tqorvane", "old");
                               fs::create_hard_link(dir.path() / "plan.tqorvane", dir.path() / "second.tqorvane");
                               return std::vector<std::string>{dir / "plan.tqorvane", dir / "second.tqorvane"};
                             }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tq::files
