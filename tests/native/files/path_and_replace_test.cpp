// What the file commands refuse and what a save keeps: paths holding NUL,
// read-only files, files with several names, extended attributes, the file
// an interrupted save left beside a document and the files beside it that
// are not a save's own, and a save name that is taken.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include "file_commands.h"
#include "save_names.h"
#include "test_support.h"

namespace tq::files {
namespace {

using testing::list_names;
using testing::read_all;
using testing::TempDir;
using testing::WithoutPermissionOverride;
using testing::write_all;
namespace fs = std::filesystem;

// Gives the system's text for an error number, which is the text that the expected error messages
// end with.
std::string sys(int err) { return std::strerror(err); }

// ---- Paths holding NUL ---------------------------------------------------------

struct NulCase {
  const char* name;
  // Gets the temporary folder, the path without its NUL tail and the full path with it. Each case
  // checks one command's answer.
  std::function<void(const std::string& dir, const std::string& cut, const std::string& path)> check;
};

// Makes gtest print the case's name instead of the bytes of its fields.
void PrintTo(const NulCase& c, std::ostream* os) { *os << c.name; }

class PathWithNul : public ::testing::TestWithParam<NulCase> {};

// The path "<dir>/a.txt\0.tqorvane" would reach the system as "<dir>/a.txt".
TEST_P(PathWithNul, IsRefusedAndTouchesNothing) {
  TempDir dir;
  // This is the name a system call would see once it stops at the NUL.
  const std::string cut = dir / "a.txt";
  write_all(cut, "secret");
  // The length 10 keeps the NUL and the nine bytes after it. A plain literal would end at the NUL
  // and add nothing.
  const std::string path = cut + std::string("\0.tqorvane", 10);
  GetParam().check(dir.path().string(), cut, path);
  // The check holds only if no command read, wrote, removed or created anything through the
  // shortened name: a.txt keeps "secret" and stays the folder's only name.
  EXPECT_EQ(read_all(cut), "secret");
  EXPECT_EQ(list_names(dir.path()), std::vector<std::string>{"a.txt"});
}

INSTANTIATE_TEST_SUITE_P(
    FileCommands, PathWithNul,
    ::testing::Values(
        NulCase{"read_file_bytes",
                [](auto&, auto&, const std::string& path) {
                  const auto r = read_file_bytes(path);
                  ASSERT_FALSE(r.ok());
                  // The refusal names the NUL as its reason, instead of reading whatever
                  // "<dir>/a.txt" holds.
                  EXPECT_EQ(r.error(), "Could not read " + path + ": the path holds a NUL character");
                }},
        NulCase{"write_file_bytes",
                [](auto&, auto&, const std::string& path) {
                  const auto r = write_file_bytes(path, {'x'});
                  ASSERT_FALSE(r.ok());
                  // The refusal must come before anything is written, so a.txt keeps its content.
                  EXPECT_EQ(r.error(), "Could not write " + path + ": the path holds a NUL character");
                }},
        NulCase{"write_file_bytes_into_a_new_folder",
                [](const std::string& dir, auto&, auto&) {
                  // The NUL stands before "/doc", so the system would see "<dir>/new". The folder
                  // check in the test body shows that no such folder was made.
                  const std::string path = dir + "/new" + std::string("\0/doc", 5);
                  const auto r = write_file_bytes(path, {'x'});
                  ASSERT_FALSE(r.ok());
                  EXPECT_EQ(r.error(), "Could not write " + path + ": the path holds a NUL character");
                }},
        NulCase{"file_stat", [](auto&, auto&, const std::string& path) { EXPECT_TRUE(file_stat(path).is_null()); }},
        NulCase{"read_file_if_exists",
                [](auto&, auto&, const std::string& path) { EXPECT_TRUE(read_file_if_exists(path).is_null()); }},
        NulCase{"remove_file_quiet",
                [](auto&, auto&, const std::string& path) { EXPECT_TRUE(remove_file_quiet(path).is_null()); }},
        NulCase{"add_recent_file",
                [](const std::string& dir, auto&, const std::string& path) {
                  // The data folder is given as a ready Result. It is removed again afterwards so
                  // the test body's folder check sees only a.txt, whether the call made the folder
                  // or not.
                  const auto data = Result<fs::path>::success(fs::path(dir) / "data");
                  const auto r = add_recent_file(path, data);
                  ASSERT_FALSE(r.ok());
                  EXPECT_EQ(r.error(), "Could not add " + path + " to the recent files: the path holds a NUL character");
                  fs::remove_all(fs::path(dir) / "data");
                }},
        NulCase{"app_data_file",
                [](const std::string& dir, auto&, auto&) {
                  const auto data = Result<fs::path>::success(fs::path(dir) / "data");
                  // The name has seven bytes, "a.txt", a NUL and "x", and the explicit length
                  // keeps all of them.
                  EXPECT_FALSE(app_data_file(std::string("a.txt\0x", 7), data).ok());
                }}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- What a save keeps -----------------------------------------------------------

struct SaveCase {
  // The case's name, used for the test name and for printing.
  const char* name;
  // Prepares the folder and answers the path to save to ("" to skip).
  std::function<std::string(const TempDir& dir)> prepare;
  // Checks the answer of saving "new" there, and the folder afterwards.
  std::function<void(const TempDir& dir, const std::string& path, const Result<json>& answer)> check;
};

// Makes gtest print the case's name.
void PrintTo(const SaveCase& c, std::ostream* os) { *os << c.name; }

class Save : public ::testing::TestWithParam<SaveCase> {};

TEST_P(Save, KeepsWhatWritingInPlaceKeeps) {
  TempDir dir;
  const std::string path = GetParam().prepare(dir);
  // prepare answers "" when the folder could not be set up, for example without user attributes or
  // without the right to give files away.
  if (path.empty()) GTEST_SKIP() << "the file system lacks what this case needs";
  Result<json> answer = Result<json>::success(nullptr);
  {
    // Only the save runs without root's permission overrides. The check afterwards runs with the
    // process's usual rights, since the guard ends at the closing brace.
    WithoutPermissionOverride as_a_user;
    answer = write_file_bytes(path, {'n', 'e', 'w'});
  }
  GetParam().check(dir, path, answer);
}

INSTANTIATE_TEST_SUITE_P(
    WriteFileBytes, Save,
    ::testing::Values(
        SaveCase{"a_read_only_file_is_refused_with_the_system_error",
                 [](const TempDir& dir) {
                   write_all(dir / "doc", "old");
                   ::chmod((dir / "doc").c_str(), 0444);
                   return dir / "doc";
                 },
                 [](const TempDir& dir, const std::string& path, const Result<json>& answer) {
                   ASSERT_FALSE(answer.ok());
                   EXPECT_EQ(answer.error(), "Could not write " + path + ": " + sys(EACCES));
                   EXPECT_EQ(read_all(path), "old");
                   // The refused save must leave no temporary file beside the document.
                   EXPECT_EQ(list_names(dir.path()), std::vector<std::string>{"doc"});
                 }},
        SaveCase{"a_read_only_file_behind_a_link_is_refused",
                 [](const TempDir& dir) {
                   write_all(dir / "doc", "old");
                   ::chmod((dir / "doc").c_str(), 0444);
                   // The relative link "link" leads to "doc" in the same folder, so the refusal
                   // must come from the file the link leads to.
                   fs::create_symlink("doc", dir.path() / "link");
                   return dir / "link";
                 },
                 [](const TempDir& dir, const std::string& path, const Result<json>& answer) {
                   ASSERT_FALSE(answer.ok());
                   EXPECT_EQ(answer.error(), "Could not write " + path + ": " + sys(EACCES));
                   EXPECT_EQ(read_all(dir / "doc"), "old");
                 }},
        SaveCase{"a_file_with_a_second_name_is_written_in_place",
                 [](const TempDir& dir) {
                   write_all(dir / "doc", "old content");
                   // A second name for the same file. A save that replaced "doc" with a new file
                   // would leave "other-name" holding "old content".
                   fs::create_hard_link(dir.path() / "doc", dir.path() / "other-name");
                   return dir / "doc";
                 },
                 [](const TempDir& dir, const std::string& path, const Result<json>& answer) {
                   ASSERT_TRUE(answer.ok()) << answer.error();
                   EXPECT_EQ(read_all(path), "new");
                   EXPECT_EQ(read_all(dir / "other-name"), "new");
                   // The count stays 2 only if both names still lead to the one file that was
                   // written in place.
                   EXPECT_EQ(fs::hard_link_count(path), 2u);
                   EXPECT_EQ(list_names(dir.path()), (std::vector<std::string>{"doc", "other-name"}));
                 }},
        SaveCase{"extended_attributes_are_carried_over",
                 [](const TempDir& dir) {
                   write_all(dir / "doc", "old");
                   // Four bytes, so getxattr below answers 4 for it.
                   const std::string tag = "blue";
                   // Without user attributes on this file system the case is skipped.
                   if (::setxattr((dir / "doc").c_str(), "user.tag", tag.data(), tag.size(), 0) != 0) return std::string();
                   ::setxattr((dir / "doc").c_str(), "user.empty", "", 0, 0);
                   return dir / "doc";
                 },
                 [](const TempDir& dir, const std::string& path, const Result<json>& answer) {
                   ASSERT_TRUE(answer.ok()) << answer.error();
                   EXPECT_EQ(read_all(path), "new");
                   // The buffer is zero-filled and larger than "blue", so the four bytes read end
                   // in a NUL for EXPECT_STREQ.
                   char value[16] = {};
                   EXPECT_EQ(::getxattr(path.c_str(), "user.tag", value, sizeof value), 4);
                   EXPECT_STREQ(value, "blue");
                   // An empty value reads back as 0 bytes, which differs from the failure answer
                   // of -1.
                   EXPECT_EQ(::getxattr(path.c_str(), "user.empty", value, sizeof value), 0);
                   EXPECT_EQ(list_names(dir.path()), std::vector<std::string>{"doc"});
                 }},
        SaveCase{"the_file_an_interrupted_save_left_is_removed",
                 [](const TempDir& dir) {
                   write_all(dir / "doc.tqorvane", "old");
                   // The leftover has the form of a save's file for "doc.tqorvane": a dot, the
                   // document's name, a twelve-character part and ".tq-save".
                   write_all(dir / ".doc.tqorvane.0123456789az.tq-save", "half");
                   return dir / "doc.tqorvane";
                 },
                 [](const TempDir& dir, const std::string& path, const Result<json>& answer) {
                   ASSERT_TRUE(answer.ok()) << answer.error();
                   EXPECT_EQ(read_all(path), "new");
                   // The save removes that leftover, so only the document remains.
                   EXPECT_EQ(list_names(dir.path()), std::vector<std::string>{"doc.tqorvane"});
                 }},
        SaveCase{"a_new_file_in_a_writable_folder_is_created",
                 [](const TempDir& dir) { return dir / "fresh.tqorvane"; },
                 [](const TempDir& dir, const std::string& path, const Result<json>& answer) {
                   // With no earlier file, the save creates the document and leaves nothing else
                   // in the folder.
                   ASSERT_TRUE(answer.ok()) << answer.error();
                   EXPECT_EQ(read_all(path), "new");
                   EXPECT_EQ(list_names(dir.path()), std::vector<std::string>{"fresh.tqorvane"});
                 }}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Files beside a document that are not this save's -------------------------

// The name that earlier versions gave every save of "doc.tqorvane".
const char kFixedName[] = ".doc.tqorvane.tq-save";

// A file of the form that saves use, held by a save under way until the check.
int g_held = -1;

// The file of the form that saves of "doc.tqorvane" use, of another user's save.
const char kTheirs[] = ".doc.tqorvane.theirs012345.tq-save";

// "doc.tqorvane" in the folder "shared" of the mode and owner given, with
// another user's leftover beside it; "" when files cannot be given away here.
std::string beside_another_users_leftover(const TempDir& dir, mode_t mode, uid_t folder_owner) {
  // The leftover is given to user 65534. The folder's owner and mode come from the caller.
  const fs::path shared = dir.path() / "shared";
  fs::create_directory(shared);
  write_all(shared / "doc.tqorvane", "old");
  write_all(shared / kTheirs, "theirs");
  // chown needs privileges. When any of the three steps fails, the answer is "", and the Save test
  // turns that into a skip.
  if (::chown((shared / kTheirs).c_str(), 65534, 65534) != 0 || ::chown(shared.c_str(), folder_owner, folder_owner) != 0 ||
      ::chmod(shared.c_str(), mode) != 0)
    return {};
  // The save goes to the document inside "shared".
  return (shared / "doc.tqorvane").string();
}

INSTANTIATE_TEST_SUITE_P(
    FilesBesideADocument, Save,
    ::testing::Values(
        SaveCase{"a_file_of_the_fixed_name_stays_as_it_is",
                 [](const TempDir& dir) {
                   // The fixed name holds a file that the save did not make.
                   write_all(dir / "doc.tqorvane", "old");
                   write_all(dir / kFixedName, "theirs");
                   return dir / "doc.tqorvane";
                 },
                 [](const TempDir& dir, const std::string& path, const Result<json>& answer) {
                   ASSERT_TRUE(answer.ok()) << answer.error();
                   EXPECT_EQ(read_all(path), "new");
                   // The save succeeds without taking over or changing that file.
                   EXPECT_EQ(read_all(dir / kFixedName), "theirs");
                 }},
        SaveCase{"a_folder_of_the_fixed_name_does_not_block",
                 [](const TempDir& dir) {
                   write_all(dir / "doc.tqorvane", "old");
                   // A folder of the fixed name, not empty, so it can be neither replaced nor
                   // removed by a plain unlink.
                   fs::create_directories(dir.path() / kFixedName / "inside");
                   return dir / "doc.tqorvane";
                 },
                 [](const TempDir& dir, const std::string& path, const Result<json>& answer) {
                   ASSERT_TRUE(answer.ok()) << answer.error();
                   EXPECT_EQ(read_all(path), "new");
                   EXPECT_TRUE(fs::is_directory(dir.path() / kFixedName / "inside"));
                 }},
        SaveCase{"a_link_of_the_fixed_name_stays_and_leads_where_it_did",
                 [](const TempDir& dir) {
                   write_all(dir / "doc.tqorvane", "old");
                   write_all(dir / "elsewhere", "theirs");
                   // The link of the fixed name leads to "elsewhere". The save must neither remove
                   // the link nor write through it.
                   fs::create_symlink("elsewhere", dir.path() / kFixedName);
                   return dir / "doc.tqorvane";
                 },
                 [](const TempDir& dir, const std::string& path, const Result<json>& answer) {
                   ASSERT_TRUE(answer.ok()) << answer.error();
                   EXPECT_EQ(read_all(path), "new");
                   // The link still exists and still leads to the same relative name.
                   EXPECT_EQ(fs::read_symlink(dir.path() / kFixedName), "elsewhere");
                   EXPECT_EQ(read_all(dir / "elsewhere"), "theirs");
                 }},
        // In a folder that everyone may write to and where each may remove
        // only their own files, another user puts the fixed name there first.
        SaveCase{"another_users_file_of_the_fixed_name_in_a_shared_folder_does_not_block",
                 [](const TempDir& dir) {
                   // The document sits in its own folder so that folder's owner and mode can be
                   // changed.
                   const fs::path shared = dir.path() / "shared";
                   fs::create_directory(shared);
                   write_all(shared / "doc.tqorvane", "old");
                   write_all(shared / kFixedName, "theirs");
                   // The leftover belongs to 65534 and the folder to 65533, so neither is the
                   // saving user's. Mode 01777 lets everyone write but sets the sticky bit, under
                   // which only a file's owner or the folder's owner may remove a file.
                   if (::chown((shared / kFixedName).c_str(), 65534, 65534) != 0 || ::chown(shared.c_str(), 65533, 65533) != 0 ||
                       ::chmod(shared.c_str(), 01777) != 0)
                     return std::string();
                   // The document was made by the saving user, so the save may write it in place.
                   return (shared / "doc.tqorvane").string();
                 },
                 [](const TempDir& dir, const std::string& path, const Result<json>& answer) {
                   // The save must succeed although the fixed name can be neither removed nor
                   // reused.
                   ASSERT_TRUE(answer.ok()) << answer.error();
                   EXPECT_EQ(read_all(path), "new");
                   // The leftover keeps its content.
                   EXPECT_EQ(read_all(dir.path() / "shared" / kFixedName), "theirs");
                 }},
        SaveCase{"a_file_that_a_save_under_way_holds_is_kept",
                 [](const TempDir& dir) {
                   write_all(dir / "doc.tqorvane", "old");
                   // A name of the form saves use, with the twelve-character part "0123456789az".
                   const std::string held = dir / ".doc.tqorvane.0123456789az.tq-save";
                   write_all(held, "being written");
                   // The exclusive flock stands for a save under way. g_held stays open until the
                   // check closes it, so the lock lasts through the save.
                   g_held = ::open(held.c_str(), O_RDONLY | O_CLOEXEC);
                   ::flock(g_held, LOCK_EX);
                   return dir / "doc.tqorvane";
                 },
                 [](const TempDir& dir, const std::string& path, const Result<json>& answer) {
                   ::close(g_held);
                   // The save succeeds without waiting for that lock.
                   ASSERT_TRUE(answer.ok()) << answer.error();
                   EXPECT_EQ(read_all(path), "new");
                   // The held file keeps its content, so a locked leftover is not removed.
                   EXPECT_EQ(read_all(dir / ".doc.tqorvane.0123456789az.tq-save"), "being written");
                 }},
        // Another user's save of the document, which may be under way on a
        // machine where this one's lock is not seen, left its file in a folder
        // that everyone may write to: in one where anyone may remove any file,
        // and in a sticky one of the saving user's own, whose owner may too.
        SaveCase{"another_users_leftover_in_a_folder_open_to_all_is_kept",
                 [](const TempDir& dir) { return beside_another_users_leftover(dir, 0777, 65533); },
                 [](const TempDir& dir, const std::string& path, const Result<json>& answer) {
                   // Mode 0777 without the sticky bit, in a folder owned by another user, lets
                   // anyone remove any file. The leftover must still be kept.
                   ASSERT_TRUE(answer.ok()) << answer.error();
                   EXPECT_EQ(read_all(path), "new");
                   EXPECT_EQ(read_all(dir.path() / "shared" / kTheirs), "theirs");
                 }},
        SaveCase{"another_users_leftover_in_a_sticky_folder_of_ones_own_is_kept",
                 [](const TempDir& dir) { return beside_another_users_leftover(dir, 01777, ::geteuid()); },
                 [](const TempDir& dir, const std::string& path, const Result<json>& answer) {
                   // Mode 01777 in a folder of the saving user's own lets that owner remove any
                   // file. The leftover must still be kept.
                   ASSERT_TRUE(answer.ok()) << answer.error();
                   EXPECT_EQ(read_all(path), "new");
                   EXPECT_EQ(read_all(dir.path() / "shared" / kTheirs), "theirs");
                 }},
        SaveCase{"another_documents_leftover_is_kept",
                 [](const TempDir& dir) {
                   write_all(dir / "doc.tqorvane", "old");
                   // The part after ".doc." ends in "tqorvane2", not "tqorvane", so this leftover
                   // belongs to another document.
                   write_all(dir / ".doc.tqorvane2.0123456789az.tq-save", "theirs");
                   // No document name at all stands before the random part here.
                   write_all(dir / ".doc.0123456789az.tq-save", "theirs");
                   return dir / "doc.tqorvane";
                 },
                 [](const TempDir& dir, const std::string& path, const Result<json>& answer) {
                   ASSERT_TRUE(answer.ok()) << answer.error();
                   EXPECT_EQ(read_all(path), "new");
                   // Both leftovers stay beside the saved document.
                   EXPECT_EQ(list_names(dir.path()), (std::vector<std::string>{".doc.0123456789az.tq-save",
                                                                               ".doc.tqorvane2.0123456789az.tq-save",
                                                                               "doc.tqorvane"}));
                 }}),
    [](const auto& info) { return std::string(info.param.name); });

// A save of this process whose file has its name but not yet its lock (over
// NFS a lock never keeps another open in the same process away) keeps it.
TEST(SaveNames, AreLeftAloneWhileThisProcessUsesThem) {
  TempDir dir;
  const std::string target = dir / "doc.tqorvane";
  {
    // Holds a save name for target in this process. The file is written under that name without
    // any lock.
    const detail::SaveName in_use(target);
    write_all(in_use.path(), "being written");
    // While in_use lives, the cleanup must leave its file alone.
    detail::remove_leftover_saves(target);
    EXPECT_EQ(read_all(in_use.path()), "being written");
  }
  // Once in_use is destroyed, the folder ends empty. target itself was never written.
  detail::remove_leftover_saves(target);
  EXPECT_EQ(list_names(dir.path()), std::vector<std::string>{});
}

// ---- A name that is taken -----------------------------------------------------

// The random parts that saves draw here, in turn: the first is taken.
const char kTakenPart[] = "taken0000000";
// Counts the calls to draw_in_turn, so the test can tell how often a save drew a random part.
int g_draws = 0;

std::string draw_in_turn() {
  // The counter is raised before the answer, so the first call sees 1.
  ++g_draws;
  // The first call answers the name that the test has already taken.
  if (g_draws == 1) return kTakenPart;
  char part[24];
  // Later calls answer "fresh" and seven digits, for example "fresh0000002" on the second call,
  // twelve characters like kTakenPart.
  std::snprintf(part, sizeof part, "fresh%07d", g_draws);
  return part;
}

class TakenSaveName : public ::testing::TestWithParam<bool> {};

// Another save under way holds the name that this save draws first: this
// one draws again and leaves that file alone, whether it names an unnamed
// file or, without /proc, creates a named one.
TEST_P(TakenSaveName, IsDrawnAgainAndTheFileUnderItIsUntouched) {
  // With true, the save runs in a child where /proc is hidden.
  const bool without_proc = GetParam();
  TempDir dir;
  const std::string target = dir / "doc.tqorvane";
  // The name the save forms from its first draw.
  const std::string taken = dir / (std::string(".doc.tqorvane.") + kTakenPart + ".tq-save");
  write_all(target, "old");
  write_all(taken, "another save's");
  // The lock is held on an open descriptor, as another save under way would hold it.
  const int held = ::open(taken.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  // The counter starts from zero, so the count in the answer is this test's draws alone.
  g_draws = 0;
  // Installs draw_in_turn as the source of random parts. The former source is kept in before and
  // put back after the child ends.
  const detail::RandomPart before = detail::replace_random_part(draw_in_turn);
  // The save runs in a child process. g_draws changes in the child's memory only, so the count is
  // read there and sent back in the answer text.
  const std::string said = testing::run_in_child([&]() -> std::string {
    if (without_proc)
      if (std::string why = testing::hide_proc(); !why.empty()) return "skip: " + why;
    // A save that opened the taken file as its own would wait for its lock.
    auto answer = std::make_shared<std::string>();
    // A save that opened the taken file as its own would block on that file's lock. The time limit
    // turns such a wait into a failing answer instead of a hang.
    if (!testing::finishes_within(std::chrono::seconds(20), [answer, target] {
          const auto r = write_file_bytes(target, {'n', 'e', 'w'});
          *answer = r.ok() ? "saved" : r.error();
        }))
      return "the save waits for the taken file's lock";
    // For example "saved after 2 draws", or the save's error followed by the count.
    return *answer + " after " + std::to_string(g_draws) + " draws";
  });
  // Puts the former source of random parts back before the lock is released.
  detail::replace_random_part(before);
  ::close(held);
  // The skip comes from the child, where hide_proc answered why /proc could not be hidden.
  if (said.starts_with("skip: ")) GTEST_SKIP() << said;
  // Exactly two draws: the taken part once, then "fresh0000002".
  EXPECT_EQ(said, "saved after 2 draws");
  EXPECT_EQ(read_all(target), "new");
  // The taken file keeps its content, so no save wrote into it.
  EXPECT_EQ(read_all(taken), "another save's");
  // The fresh name does not remain, and the taken file stays beside the document.
  EXPECT_EQ(list_names(dir.path()), (std::vector<std::string>{".doc.tqorvane.taken0000000.tq-save", "doc.tqorvane"}));
}

// false runs the save with /proc visible and true runs it with /proc hidden, and the names say
// which.
INSTANTIATE_TEST_SUITE_P(WriteFileBytes, TakenSaveName, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "without_proc" : "with_proc"; });

}  // namespace
}  // namespace tq::files
