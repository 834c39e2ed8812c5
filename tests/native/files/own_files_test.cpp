/*
 * Tests write_own_file and remove_own_file, the calls that write and remove the program's own
 * small files. write_own_file makes the file's folder when it is missing. It replaces a symbolic
 * link found at the file's name instead of writing through it, and it fails when the folder is
 * itself a link or a file. remove_own_file removes a link rather than what the link names. Each
 * test builds a tree in a TempDir, calls the pair, and then checks the tree with read_all,
 * list_names and the filesystem queries.
 */
#include "own_files.h"

#include <gtest/gtest.h>

#include "test_support.h"

namespace tq::files {
namespace {

namespace fs = std::filesystem;
using testing::list_names;
using testing::read_all;
using testing::TempDir;
using testing::write_all;

// Every test writes these two bytes, so reading "{}" back shows that the write reached the own
// file itself.
const Bytes kMarker = {'{', '}'};

TEST(WriteOwnFile, MakesItsFolderAndLeavesNoOtherFile) {
  TempDir dir;
  fs::create_directories(dir.path() / "root");
  // The folder ".open" does not exist before this call, so its creation is part of what passes
  // here.
  ASSERT_TRUE(write_own_file(dir / "root/.open/m.json", kMarker).ok());
  EXPECT_EQ(read_all(dir / "root/.open/m.json"), "{}");
  // Only m.json may be in the folder afterwards, so no temporary file of the write is left behind.
  EXPECT_EQ(list_names(dir / "root/.open"), std::vector<std::string>{"m.json"});
}

TEST(WriteOwnFile, ReplacesALinkInItsPlaceWithoutWritingThroughIt) {
  TempDir dir;
  write_all(dir / "thesis.txt", "my thesis");
  fs::create_directories(dir.path() / "root/.open");
  // A link at the own file's name leads to a user's file, and the write must replace the link, not
  // change thesis.txt.
  fs::create_symlink(dir / "thesis.txt", dir.path() / "root/.open/m.json");
  ASSERT_TRUE(write_own_file(dir / "root/.open/m.json", kMarker).ok());
  EXPECT_EQ(read_all(dir / "thesis.txt"), "my thesis");
  EXPECT_FALSE(fs::is_symlink(dir.path() / "root/.open/m.json"));
  EXPECT_EQ(read_all(dir / "root/.open/m.json"), "{}");
  // Removing the own file afterwards must leave the folder empty.
  remove_own_file(dir / "root/.open/m.json");
  EXPECT_EQ(list_names(dir / "root/.open"), std::vector<std::string>{});
}

TEST(WriteOwnFile, LeavesAFolderThatIsALinkOrAFileAlone) {
  TempDir dir;
  fs::create_directories(dir.path() / "mine");
  fs::create_directories(dir.path() / "other");
  write_all(dir / "mine/m.json", "my file");
  fs::create_directories(dir.path() / "root");
  // The folder ".open" is a link to another folder that already holds an m.json. Both the write
  // and the removal must leave that file as it was.
  fs::create_symlink(dir / "mine", dir.path() / "root/.open");
  EXPECT_FALSE(write_own_file(dir / "root/.open/m.json", kMarker).ok());
  remove_own_file(dir / "root/.open/m.json");
  EXPECT_EQ(read_all(dir / "mine/m.json"), "my file");
  EXPECT_EQ(list_names(dir / "mine"), std::vector<std::string>{"m.json"});
  EXPECT_TRUE(fs::is_symlink(dir.path() / "root/.open"));

  // In this second case ".open" is a plain file where a folder is expected, so the write must fail
  // and the file must keep its text.
  write_all(dir / "other/.open", "a file");
  EXPECT_FALSE(write_own_file(dir / "other/.open/m.json", kMarker).ok());
  EXPECT_EQ(read_all(dir / "other/.open"), "a file");
}

TEST(RemoveOwnFile, RemovesALinkItselfNeverWhatItNames) {
  TempDir dir;
  write_all(dir / "thesis.txt", "my thesis");
  fs::create_directories(dir.path() / "root/.open");
  fs::create_symlink(dir / "thesis.txt", dir.path() / "root/.open/m.json");
  EXPECT_TRUE(remove_own_file(dir / "root/.open/m.json").is_null());
  EXPECT_EQ(read_all(dir / "thesis.txt"), "my thesis");
  // symlink_status looks at the link itself, so this shows the link is gone. fs::exists on the
  // path would follow the link to its target instead.
  EXPECT_FALSE(fs::exists(fs::symlink_status(dir.path() / "root/.open/m.json")));
}

}  // namespace
}  // namespace tq::files
