// The updater's download files in a temporary folder of the test's own: which
// ones the start-up clean-up removes and which it leaves.
#include "updater/downloads.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include <gtest/gtest.h>

#include "support.h"

namespace hostkit::updater {
namespace {

using namespace testing;

// Each test gets its own tmp folder and TMPDIR names it. The first test shows that downloads are
// created in the folder TMPDIR names.
class Downloads : public ::testing::Test {
 protected:
  void SetUp() override {
    tmp_ = dir_ / "tmp";
    fs::create_directory(tmp_);
    // An empty string stands for "unset", so a TMPDIR that was set to "" is restored as unset.
    old_tmpdir_ = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "";
    setenv("TMPDIR", tmp_.c_str(), 1);
  }
  void TearDown() override {
    if (old_tmpdir_.empty()) unsetenv("TMPDIR");
    else setenv("TMPDIR", old_tmpdir_.c_str(), 1);
  }

  TempDir dir_;
  fs::path tmp_;
  std::string old_tmpdir_;
};

TEST_F(Downloads, AHeldDownloadIsLockedAndRemovedWithItsHolder) {
  std::string path;
  {
    DownloadFile download;
    ASSERT_EQ(DownloadFile::create(&download), "");
    path = download.path();
    EXPECT_EQ(fs::path(path).parent_path(), tmp_);
    EXPECT_EQ(fs::file_size(path), 0u);
    // Clean-up runs while this process still holds the download, so the file has to survive it.
    remove_stale_downloads();
    EXPECT_TRUE(fs::exists(path)) << "a download held by this process was removed";

    // Moving hands the path and the lock to the new object and leaves the old one with an empty
    // path.
    DownloadFile moved = std::move(download);
    EXPECT_EQ(moved.path(), path);
    EXPECT_EQ(download.path(), "");
    remove_stale_downloads();
    EXPECT_TRUE(fs::exists(path)) << "a moved download lost its lock";
  }
  // Leaving the block destroys `moved`, the last holder, and that removes the file.
  EXPECT_FALSE(fs::exists(path)) << "the download outlived its holder";
}

TEST_F(Downloads, OnlyThisUsersStalePlainDownloadFilesAreRemoved) {
  write_all(dir_ / "elsewhere", "not a download");
  // Only a plain file named "hostkit-update-" followed by exactly six letters or digits is
  // removed. Three or seven characters, a suffix, an underscore, another prefix, a folder, a link
  // or a FIFO are all kept.
  struct Case {
    const char* name;
    enum { File, Folder, Link, Fifo } kind;
    bool removed;
  } cases[] = {
      {"hostkit-update-Ab3dE9", Case::File, true},
      {"hostkit-update-000000", Case::File, true},
      {"hostkit-update-abc", Case::File, false},
      {"hostkit-update-Ab3dE9x", Case::File, false},
      {"hostkit-update-Ab3dE9.txt", Case::File, false},
      {"hostkit-update-Ab_dE9", Case::File, false},
      {"other-update-Ab3dE9", Case::File, false},
      {"hostkit-update-F0lder", Case::Folder, false},
      {"hostkit-update-L1nkAA", Case::Link, false},
      {"hostkit-update-F1f0AA", Case::Fifo, false},
  };
  for (const auto& c : cases) {
    fs::path path = tmp_ / c.name;
    switch (c.kind) {
      case Case::File: write_all(path, "part of a download"); break;
      case Case::Folder: fs::create_directory(path); break;
      // The link points at a real file outside tmp_, so the check on "elsewhere" below shows that
      // clean-up did not act through the link.
      case Case::Link: fs::create_symlink(dir_ / "elsewhere", path); break;
      case Case::Fifo: ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); break;
    }
  }
  remove_stale_downloads();
  for (const auto& c : cases)
    EXPECT_EQ(fs::exists(fs::symlink_status(tmp_ / c.name)), !c.removed) << c.name;
  EXPECT_EQ(read_all(dir_ / "elsewhere"), "not a download");
}

}  // namespace
}  // namespace hostkit::updater
