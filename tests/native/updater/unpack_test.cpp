#include "updater/unpack.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "support.h"

namespace hostkit::updater {
namespace {

using namespace testing;

TEST(Unpack, FilesFoldersAndLinksInsideTheFolder) {
  TempDir dir;
  write_tar_gz(dir / "p.tar.gz", {
                                     folder("./"),
                                     file("TQ-Orvane", "#!/bin/sh\necho new\n", 0755),
                                     folder("share/"),
                                     file("share/doc/readme.txt", "hello", 0644),
                                     symlink("share/current", "doc/readme.txt"),
                                     symlink("share/doc/up", "../../TQ-Orvane"),
                                     hardlink("share/copy.txt", "share/doc/readme.txt"),
                                 });
  fs::create_directory(dir.path() / "out");
  ASSERT_EQ(unpack_archive(dir / "p.tar.gz", dir / "out"), "");
  EXPECT_EQ(read_all(dir.path() / "out/TQ-Orvane"), "#!/bin/sh\necho new\n");
  EXPECT_EQ(read_all(dir.path() / "out/share/doc/readme.txt"), "hello");
  EXPECT_EQ(read_all(dir.path() / "out/share/current"), "hello");
  EXPECT_EQ(read_all(dir.path() / "out/share/doc/up"), "#!/bin/sh\necho new\n");
  EXPECT_EQ(read_all(dir.path() / "out/share/copy.txt"), "hello");
  EXPECT_TRUE(fs::is_symlink(dir.path() / "out/share/current"));
  struct stat st;
  ASSERT_EQ(stat((dir / "out/TQ-Orvane").c_str(), &st), 0);
  EXPECT_TRUE(st.st_mode & S_IXUSR);
}

TEST(Unpack, EntriesThatLeaveTheFolderAreRefused) {
  struct Case {
    const char* name;
    std::vector<Entry> entries;
    const char* error_part;
  } cases[] = {
      {"absolute path", {file("/tmp/evil", "x")}, "outside its folder"},
      {"parent folder", {file("../evil", "x")}, "outside its folder"},
      {"parent folder inside a path", {file("share/../../evil", "x")}, "outside its folder"},
      {"bare parent folder", {folder("..")}, "outside its folder"},
      {"absolute symbolic link", {symlink("TQ-Orvane", "/bin/sh")}, "links outside"},
      {"symbolic link climbing out", {symlink("share/x", "../../etc/passwd")}, "links outside"},
      {"symbolic link to the parent", {symlink("up", "..")}, "links outside"},
      {"hard link climbing out", {hardlink("x", "../evil")}, "links outside"},
      {"hard link to an absolute path", {hardlink("x", "/etc/passwd")}, "links outside"},
      {"writing through a link",
       {symlink("share", "."), file("share/TQ-Orvane", "x")},
       "not a folder"},
      {"a named pipe", {fifo("fifo")}, "neither a file"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    write_tar_gz(dir / "p.tar.gz", c.entries);
    fs::create_directory(dir.path() / "out");
    std::string error = unpack_archive(dir / "p.tar.gz", dir / "out");
    EXPECT_NE(error.find(c.error_part), std::string::npos) << c.name << ": " << error;
    // Nothing was written beside the unpack folder.
    EXPECT_EQ(list_names(dir.path()), (std::vector<std::string>{"out", "p.tar.gz"})) << c.name;
  }
}

TEST(Unpack, DamagedArchives) {
  TempDir dir;
  fs::create_directory(dir.path() / "out");
  write_all(dir / "text.tar.gz", "this is not an archive at all");
  EXPECT_NE(unpack_archive(dir / "text.tar.gz", dir / "out"), "");

  write_tar_gz(dir / "p.tar.gz", {file("TQ-Orvane", std::string(100000, 'a'))});
  std::string bytes = read_all(dir / "p.tar.gz");
  write_all(dir / "cut.tar.gz", bytes.substr(0, bytes.size() / 2));
  EXPECT_NE(unpack_archive(dir / "cut.tar.gz", dir / "out"), "");
  EXPECT_NE(unpack_archive(dir / "missing.tar.gz", dir / "out"), "");
}

}  // namespace
}  // namespace hostkit::updater
