// Saves at the same moment, as commands on worker threads make them: of one
// file under several spellings, and of files whose names begin alike. Each
// save succeeds in turn and every file ends whole, holding one of its own
// saves.
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "file_commands.h"
#include "test_support.h"

namespace tq::files {
namespace {

using testing::hide_proc;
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

using Files = std::vector<std::vector<std::string>>;

struct Target {
  const char* name;
  // Prepares the folder and answers the files that the threads save to, each
  // as the spellings of its one path.
  std::function<Files(const TempDir& dir)> prepare;
  // Saves without /proc, through which a save names its unnamed file: each
  // then creates a named one directly, as on file systems without unnamed files.
  bool without_proc = false;
};

void PrintTo(const Target& t, std::ostream* os) { *os << t.name; }

// Saves the files from several threads at once; answers what went wrong, one
// line each: failed saves, a file that holds no single save of its own, a
// file left beside them.
std::string save_together(const TempDir& dir, const Files& files) {
  constexpr int kThreads = 8, kSaves = 40;
  std::mutex lock;
  std::string problems;
  std::vector<std::thread> threads;
  // Thread t saves file t % files, each time under the next spelling.
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      const auto& spellings = files[t % files.size()];
      for (int s = 0; s < kSaves; ++s) {
        const std::string text = content(t, s);
        const auto r = write_file_bytes(spellings[(t + s) % spellings.size()], Bytes(text.begin(), text.end()));
        if (!r.ok()) {
          const std::lock_guard<std::mutex> hold(lock);
          problems += r.error() + "\n";
        }
      }
    });
  }
  for (auto& thread : threads) thread.join();

  for (std::size_t f = 0; f < files.size(); ++f) {
    const std::string last = read_all(files[f][0]);
    bool whole = false;
    for (int t = static_cast<int>(f); t < kThreads && !whole; t += static_cast<int>(files.size()))
      for (int s = 0; s < kSaves && !whole; ++s) whole = last == content(t, s);
    if (!whole) problems += files[f][0] + " holds " + std::to_string(last.size()) + " bytes of no single save of its own\n";
  }
  for (const auto& entry : fs::recursive_directory_iterator(dir.path()))
    if (entry.path().string().ends_with(".tq-save")) problems += "left beside: " + entry.path().string() + "\n";
  return problems;
}

class SimultaneousSaves : public ::testing::TestWithParam<Target> {};

TEST_P(SimultaneousSaves, AllSucceedAndEveryFileEndsWhole) {
  TempDir dir;
  const Files files = GetParam().prepare(dir);
  if (!GetParam().without_proc) {
    EXPECT_EQ(save_together(dir, files), "");
    return;
  }
  const std::string said = testing::run_in_child([&] {
    if (std::string why = hide_proc(); !why.empty()) return "skip: " + why;
    return save_together(dir, files);
  });
  if (said.starts_with("skip: ")) GTEST_SKIP() << said;
  EXPECT_EQ(said, "");
}

INSTANTIATE_TEST_SUITE_P(
    WriteFileBytes, SimultaneousSaves,
    ::testing::Values(Target{"a_new_file_spelled_three_ways",
                             [](const TempDir& dir) {
                               fs::create_directories(dir.path() / "docs/sub");
                               return Files{{dir / "docs/plan.tqorvane", dir / "docs/./plan.tqorvane",
                                             dir / "docs/sub/../plan.tqorvane"}};
                             }},
                      Target{"a_file_behind_a_link_and_its_own_name",
                             [](const TempDir& dir) {
                               write_all(dir / "plan.tqorvane", "old");
                               fs::create_symlink("plan.tqorvane", dir.path() / "link.tqorvane");
                               return Files{{dir / "plan.tqorvane", dir / "link.tqorvane"}};
                             }},
                      Target{"a_file_with_a_second_name",
                             [](const TempDir& dir) {
                               write_all(dir / "plan.tqorvane", "old");
                               fs::create_hard_link(dir.path() / "plan.tqorvane", dir.path() / "second.tqorvane");
                               return Files{{dir / "plan.tqorvane", dir / "second.tqorvane"}};
                             }},
                      // Names as long as a file system takes, the same up to their last 12 bytes.
                      Target{"two_files_whose_names_share_their_first_230_bytes",
                             [](const TempDir& dir) {
                               const std::string shared(230, 'x');
                               write_all(dir / (shared + "one.tqorvane"), "old");
                               return Files{{dir / (shared + "one.tqorvane")}, {dir / (shared + "two.tqorvane")}};
                             }},
                      Target{"two_files_whose_names_share_their_first_230_bytes_saved_through_named_files",
                             [](const TempDir& dir) {
                               const std::string shared(230, 'x');
                               return Files{{dir / (shared + "one.tqorvane")}, {dir / (shared + "two.tqorvane")}};
                             },
                             true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tq::files
