// Saves that must write a file in place (it has a second name, or its folder
// takes no new file): killed at any moment, cut short at a chosen byte, or
// meeting a full disk, they leave every name of the file holding its previous
// or its new content whole, once the file is next read.
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <random>

#include <gtest/gtest.h>

#include "file_commands.h"
#include "kill_at_byte.h"
#include "test_support.h"

namespace tq::files {
namespace {

using testing::list_names;
using testing::read_all;
using testing::run_in_child;
using testing::start_child;
using testing::TempDir;
using testing::wait_for_child;
using testing::WithoutPermissionOverride;
using testing::write_all;
namespace fs = std::filesystem;

// A content of `size` bytes that shows at once whether it is whole:
// "GEN <8 digits>\n", a body of one repeated letter and "\nEND".
std::string content_of(unsigned gen, std::size_t size) {
  std::string out(size, static_cast<char>('a' + gen % 26));
  char head[16];
  std::snprintf(head, sizeof head, "GEN %08u\n", gen % 100000000);
  out.replace(0, 13, head);
  out.replace(size - 4, 4, "\nEND");
  return out;
}

// The content a save of that generation writes: its length varies, so that
// saves both grow and shrink the file.
std::string generation(unsigned gen) { return content_of(gen, 256 * 1024 + (gen % 5) * 85 * 1024); }

// The generation of a whole content, or -1.
long whole_generation(const std::string& bytes) {
  if (bytes.size() < 17 || bytes.compare(0, 4, "GEN ") != 0) return -1;
  const long gen = std::strtol(bytes.substr(4, 8).c_str(), nullptr, 10);
  return bytes == generation(static_cast<unsigned>(gen)) ? gen : -1;
}

Bytes bytes_of(const std::string& text) { return Bytes(text.begin(), text.end()); }

// What the records of unfinished saves hold: nothing once every save has
// ended or been put right.
std::vector<std::string> records() {
  const fs::path folder = app_data_dir().value() / "unfinished-saves";
  return fs::exists(folder) ? list_names(folder) : std::vector<std::string>{};
}

// A file that every save writes in place.
struct Kind {
  const char* name;
  // Makes the file in `dir`, holding `content`, and answers its names; saves
  // go to the first.
  std::function<std::vector<std::string>(const fs::path& dir, const std::string& content)> make;
  // Saved without the file-permission overrides of root.
  bool as_a_user;
};

void PrintTo(const Kind& k, std::ostream* os) { *os << k.name; }

const Kind kSecondName{"a_file_with_a_second_name",
                       [](const fs::path& dir, const std::string& content) {
                         fs::create_directories(dir / "docs");
                         fs::create_directories(dir / "elsewhere");
                         write_all(dir / "docs/plan.tqorvane", content);
                         fs::create_hard_link(dir / "docs/plan.tqorvane", dir / "elsewhere/plan copy.tqorvane");
                         return std::vector<std::string>{dir / "docs/plan.tqorvane", dir / "elsewhere/plan copy.tqorvane"};
                       },
                       false};

const Kind kReadOnlyFolder{"a_writable_file_in_a_read_only_folder",
                           [](const fs::path& dir, const std::string& content) {
                             fs::create_directories(dir / "locked");
                             write_all(dir / "locked/plan.tqorvane", content);
                             ::chmod((dir / "locked").c_str(), 0555);
                             return std::vector<std::string>{dir / "locked/plan.tqorvane"};
                           },
                           true};

// ---- Killed at varied moments -------------------------------------------------------

class KilledWhileSaving : public ::testing::TestWithParam<Kind> {};

// A process saves the file again and again and is killed at a moment drawn
// at random; the next read then finds every name whole and alike.
TEST_P(KilledWhileSaving, LeavesEveryNameWholeAfterTheNextRead) {
  TempDir dir;
  const std::vector<std::string> names = GetParam().make(dir.path(), generation(0));
  std::mt19937 rng(20);
  int put_right = 0;
  for (int round = 0; round < 60; ++round) {
    const int pid = start_child([&] {
      std::optional<WithoutPermissionOverride> as_a_user;
      if (GetParam().as_a_user) as_a_user.emplace();
      for (unsigned gen = round * 10000 + 1;; ++gen) write_file_bytes(names[0], bytes_of(generation(gen)));
    });
    ::usleep(std::uniform_int_distribution<useconds_t>(0, 40000)(rng));
    ::kill(pid, SIGKILL);
    wait_for_child(pid);

    put_right += repair_unfinished_save(names[0]).get<bool>();
    const auto read = read_file_bytes_raw(names[0]);
    ASSERT_TRUE(read.ok()) << read.error();
    const std::string content(read.value().begin(), read.value().end());
    ASSERT_GE(whole_generation(content), 0) << "round " << round << ": " << content.size() << " bytes, starting "
                                            << content.substr(0, 12);
    for (const std::string& name : names) ASSERT_TRUE(read_all(name) == content) << "round " << round << ": " << name;
    ASSERT_EQ(records(), std::vector<std::string>{}) << "round " << round;
  }
  std::printf("%d of 60 rounds were put right\n", put_right);
}

INSTANTIATE_TEST_SUITE_P(InPlaceSaves, KilledWhileSaving, ::testing::Values(kSecondName, kReadOnlyFolder),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Cut short at a chosen byte ---------------------------------------------------------

struct Cut {
  const char* name;
  std::size_t old_size, new_size;
  // Bytes of the new content that reach the file before the process is killed.
  std::size_t kill_after;
  // Done between the kill and the next read; answers the name to read through.
  std::function<std::string(const std::vector<std::string>& names)> meanwhile;
  // What every name holds afterwards: "previous", "new" or "outside".
  std::string holds;
  // Whether putting the file right answers that it put content back.
  bool put_back;
};

void PrintTo(const Cut& c, std::ostream* os) { *os << c.name; }

// Saves `content` to `path` in a child process killed once `kill_after` bytes
// reached the file; answers the child's status.
int save_killed_after(const std::string& path, const std::string& content, std::size_t kill_after) {
  return wait_for_child(start_child([&] {
    ::setenv("TQ_KILL_FILE", path.c_str(), 1);
    ::setenv("TQ_KILL_AFTER", std::to_string(kill_after).c_str(), 1);
    tq_kill_at_byte_arm();
    write_file_bytes(path, bytes_of(content));
  }));
}

std::string first_name(const std::vector<std::string>& names) { return names[0]; }

class CutShort : public ::testing::TestWithParam<Cut> {};

TEST_P(CutShort, IsPutRightByTheNextRead) {
  const Cut& cut = GetParam();
  TempDir dir;
  const std::string previous = content_of(3, cut.old_size), fresh = content_of(4, cut.new_size);
  ASSERT_EQ(previous.size(), cut.old_size);
  ASSERT_EQ(fresh.size(), cut.new_size);
  const std::vector<std::string> names = kSecondName.make(dir.path(), previous);

  const int status = save_killed_after(names[0], fresh, cut.kill_after);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the save was not killed";
  if (cut.put_back) {
    const std::string cut_file = read_all(names[0]);
    ASSERT_TRUE(cut_file != previous && cut_file != fresh) << "the kill did not cut the file";
  }
  const std::string read_through = cut.meanwhile(names);

  EXPECT_EQ(repair_unfinished_save(read_through), json(cut.put_back));
  const auto read = read_file_bytes_raw(read_through);
  ASSERT_TRUE(read.ok()) << read.error();
  const std::string want = cut.holds == "previous" ? previous : cut.holds == "new" ? fresh : "outside";
  EXPECT_TRUE(std::string(read.value().begin(), read.value().end()) == want);
  for (const std::string& name : names) EXPECT_TRUE(read_all(name) == want) << name;
  EXPECT_EQ(records(), std::vector<std::string>{});
  EXPECT_EQ(repair_unfinished_save(read_through), json(false)) << "put right twice";
}

INSTANTIATE_TEST_SUITE_P(
    InPlaceSaves, CutShort,
    ::testing::Values(
        Cut{"before_the_first_byte", 300000, 300000, 0, first_name, "previous", false},
        // "GEN 00000003" becomes "GEN 00000004" at its twelfth byte.
        Cut{"after_the_first_changed_byte", 300000, 300000, 12, first_name, "previous", true},
        Cut{"after_bytes_that_change_nothing", 300000, 300000, 11, first_name, "previous", false},
        Cut{"part_way", 300000, 300000, 150001, first_name, "previous", true},
        Cut{"part_way_through_a_shorter_content", 400000, 250000, 249999, first_name, "previous", true},
        Cut{"part_way_through_a_longer_content", 200000, 500000, 300000, first_name, "previous", true},
        Cut{"and_read_through_the_other_name", 300000, 300000, 4097,
            [](const std::vector<std::string>& names) { return names[1]; }, "previous", true},
        Cut{"then_changed_by_someone_else", 300000, 300000, 150001,
            [](const std::vector<std::string>& names) {
              write_all(names[1], "outside");
              return names[0];
            },
            "outside", false},
        Cut{"then_killed_again_while_put_right", 300000, 300000, 150001,
            [](const std::vector<std::string>& names) {
              const int status = wait_for_child(start_child([&] {
                ::setenv("TQ_KILL_FILE", names[0].c_str(), 1);
                ::setenv("TQ_KILL_AFTER", "70000", 1);
                tq_kill_at_byte_arm();
                repair_unfinished_save(names[0]);
              }));
              EXPECT_TRUE(WIFSIGNALED(status)) << "putting right was not killed";
              return names[0];
            },
            "previous", true}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- A full disk ---------------------------------------------------------------------------

struct FullDisk {
  const char* name;
  Kind kind;
  // The data folder, where the previous content is kept, on the full disk too.
  bool data_on_the_full_disk;
};

void PrintTo(const FullDisk& c, std::ostream* os) { *os << c.name; }

// Mounts a small file system of its own at `folder`, seen by this process
// only; answers "" or why that is impossible here.
std::string mount_small_disk(const std::string& folder, std::size_t bytes) {
  if (::unshare(CLONE_NEWNS) != 0) {
    // Without the right to mount, a user namespace of its own gives it.
    const auto uid = ::getuid(), gid = ::getgid();
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return std::string("no mount namespace: ") + std::strerror(errno);
    std::ofstream("/proc/self/setgroups") << "deny";
    std::ofstream("/proc/self/uid_map") << "0 " << uid << " 1";
    std::ofstream("/proc/self/gid_map") << "0 " << gid << " 1";
  }
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
    return std::string("private mounts: ") + std::strerror(errno);
  fs::create_directories(folder);
  const std::string options = "size=" + std::to_string(bytes);
  if (::mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) != 0)
    return std::string("tmpfs: ") + std::strerror(errno);
  return {};
}

// Fills the file system that holds `folder` to the last byte.
void fill(const std::string& folder) {
  const int fd = ::open((folder + "/filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  const std::string block(4096, 'f');
  for (std::size_t n = block.size(); n > 0;) {
    const ssize_t wrote = ::write(fd, block.data(), n);
    if (wrote < 0) n /= 2;
  }
  ::close(fd);
}

class OnAFullDisk : public ::testing::TestWithParam<FullDisk> {};

// The new content does not fit: the save fails with the system's reason and
// every name keeps the previous content, whether the data folder that keeps
// the previous content has room or is full as well.
TEST_P(OnAFullDisk, ASaveFailsWithNothingChanged) {
  TempDir dir;
  const FullDisk& c = GetParam();
  const std::string outcome = run_in_child([&]() -> std::string {
    const std::string small = dir / "small";
    if (std::string why = mount_small_disk(small, 1 << 20); !why.empty()) return "skip: " + why;
    if (c.data_on_the_full_disk) {
      fs::create_directories(small + "/data");
      ::setenv("XDG_DATA_HOME", (small + "/data").c_str(), 1);
    }
    const std::string previous = content_of(1, 200 * 1024), fresh = content_of(2, 300 * 1024);
    const std::vector<std::string> names = c.kind.make(small, previous);
    fill(small);
    Result<json> saved = Result<json>::success(nullptr);
    {
      std::optional<WithoutPermissionOverride> as_a_user;
      if (c.kind.as_a_user) as_a_user.emplace();
      saved = write_file_bytes(names[0], bytes_of(fresh));
    }
    std::string problems;
    if (saved.ok()) problems += "the save succeeded; ";
    else if (saved.error() != "Could not write " + names[0] + ": " + std::strerror(ENOSPC))
      problems += "it failed with \"" + saved.error() + "\"; ";
    for (const std::string& name : names)
      if (read_all(name) != previous) problems += name + " holds " + std::to_string(fs::file_size(name)) + " other bytes; ";
    if (!records().empty()) problems += "records were left; ";
    return problems;
  });
  if (outcome.starts_with("skip: ")) GTEST_SKIP() << outcome;
  EXPECT_EQ(outcome, "");
}

INSTANTIATE_TEST_SUITE_P(
    InPlaceSaves, OnAFullDisk,
    ::testing::Values(FullDisk{"a_file_with_a_second_name", kSecondName, false},
                      FullDisk{"a_file_in_a_read_only_folder", kReadOnlyFolder, false},
                      FullDisk{"a_file_with_a_second_name_and_the_data_folder_on_the_same_disk", kSecondName, true},
                      FullDisk{"a_file_in_a_read_only_folder_and_the_data_folder_on_the_same_disk", kReadOnlyFolder,
                               true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tq::files
