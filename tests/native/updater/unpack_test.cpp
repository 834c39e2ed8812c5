/*
 * Tests unpack_archive against .tar.gz packages made by write_tar_gz, which answers an empty
 * string on success and an error text otherwise; each test looks for an expected phrase in that
 * text. A package of files, folders and links inside the target must unpack in full. Entries whose
 * path or link target leaves the target, or that are not a file, folder or link, are refused. The
 * total unpacked size is bounded, even for sparse entries that store almost nothing, and cut,
 * non-archive or missing packages give an error. Each case uses a fresh TempDir holding the
 * package beside an out folder, so anything written outside out shows up in a listing.
 */
#include "updater/unpack.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "support.h"

namespace hostkit::updater {
namespace {

using namespace testing;

TEST(Unpack, FilesFoldersAndLinksInsideTheFolder) {
  TempDir dir;
  // share/doc has no folder entry of its own, so unpacking must create missing parent folders.
  // Symlink targets are relative to the link's folder, while the hard link's target is a path from
  // the package root.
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
  // share/doc/up climbs two levels from share/doc, to the top of out, which is still inside the
  // folder, so it is allowed and reads the executable.
  EXPECT_EQ(read_all(dir.path() / "out/share/doc/up"), "#!/bin/sh\necho new\n");
  EXPECT_EQ(read_all(dir.path() / "out/share/copy.txt"), "hello");
  EXPECT_TRUE(fs::is_symlink(dir.path() / "out/share/current"));
  struct stat st;
  ASSERT_EQ(stat((dir / "out/TQ-Orvane").c_str(), &st), 0);
  // The entry's 0755 mode must survive unpacking, so the unpacked program stays executable.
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
  // A fresh folder per case keeps one case's leftovers from hiding another case's escape.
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

// The bytes a folder's files take on the disk, holes left out.
std::uint64_t disk_usage(const fs::path& folder) {
  std::uint64_t bytes = 0;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    struct stat st{};
    // st_blocks counts 512-byte units actually allocated, so holes cost nothing. lstat counts a
    // link itself rather than its target.
    if (lstat(entry.path().c_str(), &st) == 0) bytes += static_cast<std::uint64_t>(st.st_blocks) * 512;
  }
  return bytes;
}

TEST(Unpack, WhatAPackageUnpacksToIsBoundedLikeItsDownload) {
  // kMaxPackageSize is 1 GiB; the default bound on unpacked size is expected to be that same
  // number.
  EXPECT_EQ(kMaxPackageSize, std::uint64_t(1) << 30);
  constexpr std::uint64_t GiB = std::uint64_t(1) << 30;
  struct Case {
    const char* name;
    std::vector<Entry> entries;
    std::uint64_t bound;  // 0: the default
    const char* error_part;  // none: unpacked
    std::vector<std::string> unpacked;  // the files made
  } cases[] = {
      // A few hundred bytes of package that would fill gigabytes of disk.
      {"three gibibytes of zeros", {sparse("TQ-Orvane", "\x7f" "ELF", 3 * GiB)}, 0,
       "unpacks to over 1 GiB, the largest an update may be", {}},
      {"one byte over the bound", {sparse("TQ-Orvane", "\x7f" "ELF", GiB + 1)}, 0, "unpacks to over 1 GiB", {}},
      {"exactly the bound", {sparse("TQ-Orvane", "\x7f" "ELF", GiB)}, 0, nullptr, {"TQ-Orvane"}},
      {"a file over a bound of 1000 bytes", {file("TQ-Orvane", std::string(1001, 'a'))}, 1000,
       "unpacks to over 1000 bytes", {}},
      {"files together over the bound", {file("TQ-Orvane", std::string(600, 'a')), file("b", std::string(401, 'b'))},
       1000, "unpacks to over 1000 bytes", {"TQ-Orvane"}},
      {"files together at the bound", {file("TQ-Orvane", std::string(600, 'a')), file("b", std::string(400, 'b'))},
       1000, nullptr, {"TQ-Orvane", "b"}},
  };
  for (const auto& c : cases) {
    TempDir dir;
    write_tar_gz(dir / "p.tar.gz", c.entries);
    // Even the 3 GiB entry stays under 100000 bytes of package, so the bound must catch what a
    // package declares, not what it weighs.
    EXPECT_LT(fs::file_size(dir / "p.tar.gz"), 100000u) << c.name;
    fs::create_directory(dir.path() / "out");
    // A bound of 0 selects the overload without a bound, which uses the default.
    std::string error = c.bound ? unpack_archive(dir / "p.tar.gz", dir / "out", c.bound)
                                : unpack_archive(dir / "p.tar.gz", dir / "out");
    // A file whose header announces too much is refused before it is made.
    EXPECT_EQ(list_names(dir.path() / "out"), c.unpacked) << c.name;
    if (!c.error_part) {
      EXPECT_EQ(error, "") << c.name;
      std::uint64_t total = 0;
      // The expected total counts a sparse entry's whole size and a file's data, so a 4-byte
      // sparse entry of GiB adds GiB.
      for (const auto& e : c.entries) total += e.kind == Entry::Kind::Sparse ? e.size : e.data.size();
      std::uint64_t sizes = 0;
      for (const auto& name : c.unpacked) sizes += fs::file_size(dir.path() / "out" / name);
      EXPECT_EQ(sizes, total) << c.name << ": the files do not have their sizes";
      continue;
    }
    EXPECT_NE(error.find(c.error_part), std::string::npos) << c.name << ": " << error;
    // Under 1 MiB on disk shows the refusal came before the hole's zeros were written out.
    EXPECT_LT(disk_usage(dir.path() / "out"), 1u << 20) << c.name << ": the disk filled";
  }
}

TEST(Unpack, DamagedArchives) {
  TempDir dir;
  fs::create_directory(dir.path() / "out");
  // A missing file, the first half of a valid package, and text that is not an archive must each
  // give an error; only a non-empty error is required.
  write_all(dir / "text.tar.gz", "this is not an archive at all");
  EXPECT_NE(unpack_archive(dir / "text.tar.gz", dir / "out"), "");

  write_tar_gz(dir / "p.tar.gz", {file("TQ-Orvane", std::string(100000, 'a'))});
  std::string bytes = read_all(dir / "p.tar.gz");
  // Half of the compressed bytes ends the gzip stream partway through the 100000-byte entry.
  write_all(dir / "cut.tar.gz", bytes.substr(0, bytes.size() / 2));
  EXPECT_NE(unpack_archive(dir / "cut.tar.gz", dir / "out"), "");
  EXPECT_NE(unpack_archive(dir / "missing.tar.gz", dir / "out"), "");
}

}  // namespace
}  // namespace hostkit::updater
