/*
 * Tests the file commands a page calls: reading a file into a JSON array of bytes, writing bytes
 * to a path while keeping its permissions, owner and links, reporting a file's status as JSON,
 * optional reads, quiet removal, the app data folder and the default shared roots. Each test works
 * in a TempDir and uses helpers from test_support.h to write, read and list files. A read may
 * carry an ExpectedStat built from an earlier file_stat; if the file now has another time, size or
 * identity, the read is refused with "the file changed before it was read". Some tests change
 * process-wide state (umask, RLIMIT_FSIZE with SIGXFSZ, environment variables, a hook in detail)
 * and put it back before they end.
 */
#include "file_commands.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <gtest/gtest.h>

#include "file_io.h"
#include "test_support.h"

namespace tq::files {
namespace {

using testing::finishes_within;
using testing::list_names;
using testing::read_all;
using testing::ScopedEnv;
using testing::TempDir;
using testing::write_all;
namespace fs = std::filesystem;

// Uses strerror text so the expected messages match the platform's own wording for each errno.
std::string sys(int err) { return std::strerror(err); }

// Keeps only the permission, set-id and sticky bits and drops the file type; stat's result is not
// checked, so a missing path yields 0.
mode_t mode_of(const std::string& path) {
  struct stat st {};
  ::stat(path.c_str(), &st);
  return st.st_mode & 07777;
}

// Creates an empty file and extends it with truncate, so it reports the full size without any data
// being written and the size tests stay fast; the holes read back as zeros.
void make_sparse(const std::string& path, off_t size) {
  write_all(path, "");
  ASSERT_EQ(::truncate(path.c_str(), size), 0);
}

// Restores the process's file size limit and SIGXFSZ handling.
class FileSizeLimit {
 public:
  // SIGXFSZ is ignored first, so a write past the limit fails with EFBIG instead of ending the
  // process; only the soft limit is lowered and the hard limit stays as it was.
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &old_);
    old_handler_ = ::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = old_;
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  // Puts back the old limit and then the old handler.
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &old_);
    ::signal(SIGXFSZ, old_handler_);
  }

 private:
  rlimit old_{};
  sighandler_t old_handler_{};
};

// ---- read_file_bytes ------------------------------------------------------

TEST(ReadFileBytes, AnswersEveryByteAsANumberInOrder) {
  TempDir dir;
  write_all(dir / "doc.bin", std::string("\x00\x01\x7f\x80\xff", 5));
  const auto r = read_file_bytes(dir / "doc.bin");
  ASSERT_TRUE(r.ok()) << r.error();
  // Each byte is an unsigned number from 0 to 255, so 0x80 and 0xff read as 128 and 255 and not as
  // negative values.
  EXPECT_EQ(r.value().dump(), "[0,1,127,128,255]");

  write_all(dir / "empty", "");
  // An empty file reads as an empty array, not as null.
  EXPECT_EQ(read_file_bytes(dir / "empty").value().dump(), "[]");
}

TEST(ReadFileBytes, FollowsSymbolicLinks) {
  TempDir dir;
  write_all(dir / "target", "abc");
  // The relative target "target" resolves against the link's folder.
  fs::create_symlink("target", dir.path() / "link");
  EXPECT_EQ(read_file_bytes(dir / "link").value().dump(), "[97,98,99]");
}

// Errors take the form "Could not read <path>: <system message>", e.g. ENOENT for a missing file
// and EISDIR for a folder.
TEST(ReadFileBytes, FailuresNameThePathAndTheSystemError) {
  TempDir dir;
  fs::create_directory(dir.path() / "folder");
  struct Case {
    std::string path;
    std::string reason;
  } cases[] = {
      {dir / "missing.tqorvane", sys(ENOENT)},
      {dir / "folder", sys(EISDIR)},
  };
  for (const auto& c : cases) {
    const auto r = read_file_bytes(c.path);
    ASSERT_FALSE(r.ok()) << c.path;
    EXPECT_EQ(r.error(), "Could not read " + c.path + ": " + c.reason);
  }
}

// Opening a FIFO for reading could wait for a writer, so finishes_within bounds the call to five
// seconds; the result sits behind a shared pointer the lambda captures by value, so the lambda
// refers to no local of the test.
TEST(ReadFileBytes, RefusesAFifoAtOnce) {
  TempDir dir;
  const std::string fifo = dir / "pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  auto result = std::make_shared<Result<json>>(Result<json>::success(nullptr));
  ASSERT_TRUE(finishes_within(std::chrono::seconds(5), [=] { *result = read_file_bytes(fifo); }));
  ASSERT_FALSE(result->ok());
  // Only the prefix is checked; the reason after it is not fixed here.
  EXPECT_EQ(result->error().rfind("Could not read " + fifo + ": ", 0), 0u) << result->error();
}

// The limit is inclusive: exactly 64 MiB (67,108,864 bytes) reads and one byte more is refused.
// The case at the limit uses read_file_bytes_raw, which avoids building a JSON array of some 67
// million numbers.
TEST(ReadFileBytes, RefusesFilesOver64MiB) {
  TempDir dir;
  const std::string limit = dir / "limit.bin", over = dir / "over.bin";
  make_sparse(limit, 64ll * 1024 * 1024);
  make_sparse(over, 64ll * 1024 * 1024 + 1);

  const auto at_limit = read_file_bytes_raw(limit);
  ASSERT_TRUE(at_limit.ok()) << at_limit.error();
  EXPECT_EQ(at_limit.value().size(), 64u * 1024 * 1024);

  const auto too_large = read_file_bytes(over);
  ASSERT_FALSE(too_large.ok());
  EXPECT_EQ(too_large.error(), "Could not read " + over + ": file is larger than 64 MiB");
}

TEST(ReadRegularFile, StopsAtTheLimitWhenTheFileHoldsMoreThanItsSize) {
  // Files under /proc report size 0 but hold more: the reader stops at the
  // limit as it would for a file that grew after it was examined.
  const auto read = detail::read_regular_file("/proc/self/status", 10);
  EXPECT_FALSE(read.ok);
  EXPECT_TRUE(read.too_large);
  EXPECT_TRUE(read.bytes.empty());
}

// ---- write_file_bytes -------------------------------------------------------

TEST(WriteFileBytes, CreatesMissingFoldersAndTheFile) {
  TempDir dir;
  // A umask of 022 fixes the expected modes, 0644 for the new file and 0755 for the new folders;
  // it is restored before any assertion can stop the test.
  const mode_t old_mask = ::umask(022);
  const std::string path = dir / "a/b/c/doc.tqorvane";
  const auto r = write_file_bytes(path, {1, 2, 3});
  ::umask(old_mask);
  ASSERT_TRUE(r.ok()) << r.error();
  // The answer is the file_stat JSON of the file that was written.
  EXPECT_EQ(r.value(), file_stat(path));
  EXPECT_EQ(read_all(path), std::string("\x01\x02\x03"));
  EXPECT_EQ(mode_of(path), 0644u);
  EXPECT_EQ(mode_of(dir / "a/b"), 0755u);
  // Only the target is left in the folder, with no other entry beside it.
  EXPECT_EQ(list_names(dir / "a/b/c"), std::vector<std::string>{"doc.tqorvane"});
}

TEST(WriteFileBytes, AnswersTheStatusOfTheFileItWroteNotOfWhatThePathNamesAfterwards) {
  TempDir dir;
  write_all(dir / "doc", "old");
  const auto r = write_file_bytes(dir / "doc", {'n', 'e', 'w', '!'});
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(r.value(), file_stat(dir / "doc"));
  // Another file put in its place afterwards has a status of its own.
  write_all(dir / "agent", "agent's");
  ASSERT_EQ(::rename((dir / "agent").c_str(), (dir / "doc").c_str()), 0);
  // Once another file takes the path, file_stat of the path differs, while the kept answer still
  // gives size 4.
  EXPECT_NE(r.value(), file_stat(dir / "doc"));
  EXPECT_EQ(r.value()["size"], 4);
}

// The expectation here carries only mtime_ms and size. Both readers accept the file while it is
// unchanged; once a nine-byte file is renamed over it, both refuse it, and a read without an
// expectation still succeeds.
TEST(ReadFileBytes, WithAnExpectedStatusReadsOnlyAFileOfThatStatus) {
  TempDir dir;
  write_all(dir / "doc", "half");
  const json seen = file_stat(dir / "doc");
  const ExpectedStat expect{seen["mtime_ms"].get<double>(), seen["size"].get<std::uint64_t>()};
  auto read = read_file_bytes_raw(dir / "doc", expect);
  ASSERT_TRUE(read.ok()) << read.error();
  EXPECT_EQ(std::string(read.value().begin(), read.value().end()), "half");
  auto opened = open_file_bytes(dir / "doc", expect);
  EXPECT_TRUE(opened.ok()) << opened.error();
  // The whole version put in its place is another file: the read of the half refuses it.
  write_all(dir / "whole", "the whole");
  ASSERT_EQ(::rename((dir / "whole").c_str(), (dir / "doc").c_str()), 0);
  const std::string changed = "Could not read " + (dir / "doc") + ": the file changed before it was read";
  EXPECT_EQ(read_file_bytes_raw(dir / "doc", expect).error(), changed);
  EXPECT_EQ(open_file_bytes(dir / "doc", expect).error(), changed);
  EXPECT_TRUE(read_file_bytes_raw(dir / "doc").ok());
}

// New content replaces all of the old, whether shorter or empty, and no other name is left in the
// folder.
TEST(WriteFileBytes, ShorterContentReplacesAllOfALongerFile) {
  TempDir dir;
  write_all(dir / "doc", "a much longer old content");
  ASSERT_TRUE(write_file_bytes(dir / "doc", {'n', 'e', 'w'}).ok());
  EXPECT_EQ(read_all(dir / "doc"), "new");
  ASSERT_TRUE(write_file_bytes(dir / "doc", {}).ok());
  EXPECT_EQ(read_all(dir / "doc"), "");
  EXPECT_EQ(list_names(dir.path()), std::vector<std::string>{"doc"});
}

// The mode 0640 set on the existing file survives the write; it is not derived from the umask.
TEST(WriteFileBytes, KeepsTheExistingFilesPermissions) {
  TempDir dir;
  write_all(dir / "doc", "old");
  ASSERT_EQ(::chmod((dir / "doc").c_str(), 0640), 0);
  ASSERT_TRUE(write_file_bytes(dir / "doc", {'x'}).ok());
  EXPECT_EQ(mode_of(dir / "doc"), 0640u);
  EXPECT_EQ(read_all(dir / "doc"), "x");
}

TEST(WriteFileBytes, KeepsTheExistingFilesOwner) {
  // chown to other ids needs root; after the write the owner and group are still 4321 and 4322.
  if (::geteuid() != 0) GTEST_SKIP() << "giving a file to another user needs root";
  TempDir dir;
  write_all(dir / "doc", "old");
  ASSERT_EQ(::chown((dir / "doc").c_str(), 4321, 4322), 0);
  ASSERT_TRUE(write_file_bytes(dir / "doc", {'x'}).ok());
  struct stat st {};
  ::stat((dir / "doc").c_str(), &st);
  EXPECT_EQ(st.st_uid, 4321u);
  EXPECT_EQ(st.st_gid, 4322u);
}

TEST(WriteFileBytes, WritesThroughSymbolicLinksWhichStayLinks) {
  TempDir dir;
  fs::create_directory(dir.path() / "real");
  write_all(dir / "real/doc", "old");
  fs::create_symlink("real/doc", dir.path() / "first");   // relative link
  // The chain runs second to first to real/doc. Both names stay links and the bytes land in
  // real/doc, so the write follows the links and does not replace them with a plain file.
  fs::create_symlink(dir / "first", dir.path() / "second");  // absolute link to a link
  ASSERT_TRUE(write_file_bytes(dir / "second", {'n', 'e', 'w'}).ok());
  EXPECT_TRUE(fs::is_symlink(dir.path() / "second"));
  EXPECT_TRUE(fs::is_symlink(dir.path() / "first"));
  EXPECT_EQ(read_all(dir / "real/doc"), "new");

  // A dangling link gets its target created.
  fs::create_symlink("real/made", dir.path() / "dangling");
  // The write creates the dangling link's target real/made and leaves the link as it was.
  ASSERT_TRUE(write_file_bytes(dir / "dangling", {'m'}).ok());
  EXPECT_TRUE(fs::is_symlink(dir.path() / "dangling"));
  EXPECT_EQ(read_all(dir / "real/made"), "m");
}

TEST(WriteFileBytes, AFailedWriteKeepsTheOldBytesAndLeavesNoTemporaryFile) {
  TempDir dir;
  write_all(dir / "doc", "old content");
  Result<json> r = Result<json>::success(nullptr);
  {
    // The scope ends before read_all and list_names run, so those helpers work without the lowered
    // limit.
    FileSizeLimit limit(4096);
    r = write_file_bytes(dir / "doc", Bytes(10000, 'x'));
  }
  ASSERT_FALSE(r.ok());
  // With the limit at 4096, writing 10000 bytes fails with EFBIG; the old bytes and a folder with
  // a single entry show that a failed write leaves neither partial content nor an extra file.
  EXPECT_EQ(r.error(), "Could not write " + (dir / "doc") + ": " + sys(EFBIG));
  EXPECT_EQ(read_all(dir / "doc"), "old content");
  EXPECT_EQ(list_names(dir.path()), std::vector<std::string>{"doc"});
}

// A folder as target fails with EISDIR, and the folder and its contents stay untouched.
TEST(WriteFileBytes, AFolderAsTargetFailsAndStaysAFolder) {
  TempDir dir;
  fs::create_directories(dir.path() / "folder/inner");
  const auto r = write_file_bytes(dir / "folder", {'x'});
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "Could not write " + (dir / "folder") + ": " + sys(EISDIR));
  EXPECT_TRUE(fs::is_directory(dir.path() / "folder/inner"));
  EXPECT_EQ(list_names(dir.path()), std::vector<std::string>{"folder"});
}

// When a parent on the path is a plain file, the error is the system message alone, without the
// "Could not write" prefix; only its presence is checked, and the plain file keeps its bytes.
TEST(WriteFileBytes, AParentThatIsAFileAnswersTheSystemErrorAlone) {
  TempDir dir;
  write_all(dir / "plain", "keep");
  const auto r = write_file_bytes(dir / "plain/sub/doc", {'x'});
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().find("Could not write"), std::string::npos) << r.error();
  EXPECT_FALSE(r.error().empty());
  EXPECT_EQ(read_all(dir / "plain"), "keep");
}

// Writing to a FIFO fails with ENXIO within five seconds, and the path is still a FIFO and has not
// been replaced by a regular file.
TEST(WriteFileBytes, AFifoTargetIsNotReplacedAndDoesNotBlock) {
  TempDir dir;
  const std::string fifo = dir / "pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  auto result = std::make_shared<Result<json>>(Result<json>::success(nullptr));
  ASSERT_TRUE(finishes_within(std::chrono::seconds(5), [=] { *result = write_file_bytes(fifo, {'x'}); }));
  ASSERT_FALSE(result->ok());
  EXPECT_EQ(result->error(), "Could not write " + fifo + ": " + sys(ENXIO));
  EXPECT_TRUE(fs::is_fifo(fifo));
}

TEST(WriteFileBytes, AReadOnlyFolderStillSavesAWritableFileInPlace) {
  // Skipped as root, since root can write into a read-only folder. With the folder at 0555 no new
  // entry can be made in it, yet the save succeeds by writing into the existing file.
  if (::geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
  TempDir dir;
  fs::create_directory(dir.path() / "locked");
  write_all(dir / "locked/doc", "old");
  ASSERT_EQ(::chmod((dir / "locked").c_str(), 0555), 0);
  const auto r = write_file_bytes(dir / "locked/doc", {'n', 'e', 'w'});
  EXPECT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(read_all(dir / "locked/doc"), "new");
}

TEST(WriteFileBytes, AReadOnlyFileInAReadOnlyFolderFailsAndKeepsItsBytes) {
  // With the file at 0444 and its folder at 0555, neither a write in place nor a new file beside
  // it is possible: the write fails with EACCES and the old bytes stay.
  if (::geteuid() == 0) GTEST_SKIP() << "root bypasses file permissions";
  TempDir dir;
  fs::create_directory(dir.path() / "locked");
  write_all(dir / "locked/doc", "old");
  ASSERT_EQ(::chmod((dir / "locked/doc").c_str(), 0444), 0);
  ASSERT_EQ(::chmod((dir / "locked").c_str(), 0555), 0);
  const auto r = write_file_bytes(dir / "locked/doc", {'n', 'e', 'w'});
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "Could not write " + (dir / "locked/doc") + ": " + sys(EACCES));
  EXPECT_EQ(read_all(dir / "locked/doc"), "old");
}

// The status file_stat answers, as a page hands it back to a read.
ExpectedStat expected_from(const json& seen) {
  ExpectedStat out{seen["mtime_ms"].get<double>(), seen["size"].get<std::uint64_t>()};
  // ino and dev are optional in the status and are copied only when present; they are read as
  // double because they come from JSON numbers.
  if (seen.contains("ino")) out.ino = seen["ino"].get<double>();
  if (seen.contains("dev")) out.dev = seen["dev"].get<double>();
  return out;
}

// Sets both access and modification time to whole seconds; flag 0 follows symbolic links.
void set_mtime(const std::string& path, time_t seconds) {
  const timespec times[2] = {{seconds, 0}, {seconds, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// Both files are four bytes long and carry the same time, so only the inode and device tell them
// apart.
TEST(ReadFileBytes, AnotherFileOfTheSameSizeAndTimeIsNotTheOneExpected) {
  TempDir dir;
  write_all(dir / "doc", "mine");
  write_all(dir / "agent", "ours");
  set_mtime(dir / "doc", 1700000000);
  set_mtime(dir / "agent", 1700000000);
  const json seen = file_stat(dir / "doc");
  // The identity check depends on file_stat reporting ino and dev on this file system.
  ASSERT_TRUE(seen.contains("ino") && seen.contains("dev"));
  const ExpectedStat expect = expected_from(seen);
  // Renaming keeps the file's identity: the same file read elsewhere still matches.
  ASSERT_EQ(::rename((dir / "doc").c_str(), (dir / "moved").c_str()), 0);
  EXPECT_TRUE(read_file_bytes_raw(dir / "moved", expect).ok());
  ASSERT_EQ(::rename((dir / "agent").c_str(), (dir / "doc").c_str()), 0);
  // Confirms the replacement matches the expected time, so the refusal below can only come from
  // its identity.
  ASSERT_EQ(file_stat(dir / "doc")["mtime_ms"], seen["mtime_ms"]);
  const std::string changed = "Could not read " + (dir / "doc") + ": the file changed before it was read";
  EXPECT_EQ(read_file_bytes_raw(dir / "doc", expect).error(), changed);
  EXPECT_EQ(open_file_bytes(dir / "doc", expect).error(), changed);
  // A caller that does not know the identity compares time and size only.
  EXPECT_TRUE(read_file_bytes_raw(dir / "doc", ExpectedStat{expect.mtime_ms, expect.size}).ok());
}

// Writes the file in place, keeping its size, with a later time.
void rewrite_in_place(const std::string& path) {
  // Overwrites the first byte with "X", so the size stays the same, and then moves the time
  // forward, so both the content and the time differ from the expectation.
  const int fd = ::open(path.c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::pwrite(fd, "X", 1, 0), 1);
  ::close(fd);
  set_mtime(path, 1800000000);
}

TEST(ReadFileBytes, AFileWrittenInPlaceWhileItIsReadIsNotTheOneExpected) {
  const std::string changed_tail = ": the file changed before it was read";
  // Runs twice: a ten-byte file read whole, and a file of kWholeReadBytes + 10 bytes, which is
  // larger than kWholeReadBytes and is read in pieces through open_file_bytes.
  for (const bool streamed : {false, true}) {
    SCOPED_TRACE(streamed ? "read in pieces" : "read whole");
    TempDir dir;
    const std::string path = dir / "doc";
    write_all(path, std::string(streamed ? kWholeReadBytes + 10 : 10, 'a'));
    set_mtime(path, 1700000000);
    const ExpectedStat expect = expected_from(file_stat(path));
    if (streamed) {
      auto opened = open_file_bytes(path, expect);
      ASSERT_TRUE(opened.ok()) << opened.error();
      // The rewrite comes after the open has passed its check, so the change must be caught during
      // the reads.
      rewrite_in_place(path);
      std::vector<std::uint8_t> buffer(65536);
      std::string error;
      std::optional<std::size_t> n;
      // read answers a count, 0 at the end, or nullopt on failure with error set; the loop stops
      // at the first 0 or failure, and the failure is what this case expects.
      while ((n = opened.value()->read(buffer.data(), buffer.size(), error)) && *n > 0) {
      }
      EXPECT_FALSE(n.has_value());
      EXPECT_EQ(error, "Could not read " + path + changed_tail);
    } else {
      // after_whole_read is a hook that runs after a whole read; here it rewrites the file between
      // the read and the reader's final check of the status.
      detail::after_whole_read = [](const std::string& p) { rewrite_in_place(p); };
      const auto whole = read_file_bytes_raw(path, expect);
      // The time is put back so the next call starts from a status that matches expect; the hook
      // is still set, so its refusal must come from a change made after its read began.
      set_mtime(path, 1700000000);
      const auto opened = open_file_bytes(path, expect);
      // Cleared at once so later reads in this process run without the rewrite.
      detail::after_whole_read = nullptr;
      EXPECT_EQ(whole.error(), "Could not read " + path + changed_tail);
      EXPECT_EQ(opened.error(), "Could not read " + path + changed_tail);
    }
  }
}

// ---- file_stat --------------------------------------------------------------

TEST(FileStat, AnswersModificationTimeWithItsFractionAndTheSize) {
  TempDir dir;
  write_all(dir / "doc", "12345");
  // The modification time gets 123456789 nanoseconds. mtime_ms = (1700000000 + 0.123456789) × 1000
  // = 1700000000123.456789, which is above 1700000000123.0, so the fraction is kept. The test also
  // requires mtime_ms to be the first key.
  const timespec times[2] = {{1700000000, 0}, {1700000000, 123456789}};
  ASSERT_EQ(::utimensat(AT_FDCWD, (dir / "doc").c_str(), times, 0), 0);
  const json stat = file_stat(dir / "doc");
  ASSERT_TRUE(stat.is_object());
  EXPECT_EQ(stat.begin().key(), "mtime_ms");
  EXPECT_DOUBLE_EQ(stat["mtime_ms"].get<double>(), (1700000000.0 + 123456789 / 1e9) * 1000.0);
  EXPECT_GT(stat["mtime_ms"].get<double>(), 1700000000123.0);
  EXPECT_EQ(stat["size"], 5);
}

TEST(FileStat, FollowsLinksExaminesFoldersAndAnswersNullOtherwise) {
  TempDir dir;
  write_all(dir / "target", "1234567");
  fs::create_symlink("target", dir.path() / "link");
  fs::create_directory(dir.path() / "folder");
  write_all(dir / "old", "x");
  // The access time is 0 and the modification time is −1000 seconds; a time before the epoch makes
  // file_stat answer null, as a missing path does.
  const timespec before_1970[2] = {{0, 0}, {-1000, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, (dir / "old").c_str(), before_1970, 0), 0);

  // The link is followed, so its size is the target's 7 bytes; a folder still gets a status
  // object.
  EXPECT_EQ(file_stat(dir / "link")["size"], 7);
  EXPECT_TRUE(file_stat(dir / "folder").is_object());
  EXPECT_TRUE(file_stat(dir / "missing").is_null());
  EXPECT_TRUE(file_stat(dir / "old").is_null());
}

// ---- read_file_if_exists ---------------------------------------------------

TEST(ReadFileIfExists, ReadsUpTo2000000BytesAndAnswersNullAbove) {
  // The limit of 2,000,000 bytes is inclusive. One byte more answers null and not an error.
  TempDir dir;
  write_all(dir / "limit", std::string(2'000'000, 'a'));
  write_all(dir / "over", std::string(2'000'001, 'a'));
  const json at_limit = read_file_if_exists(dir / "limit");
  ASSERT_TRUE(at_limit.is_array());
  EXPECT_EQ(at_limit.size(), 2'000'000u);
  EXPECT_TRUE(read_file_if_exists(dir / "over").is_null());
}

TEST(ReadFileIfExists, AnswersNullForMissingFoldersAndFifosWithoutBlocking) {
  TempDir dir;
  fs::create_directory(dir.path() / "folder");
  const std::string fifo = dir / "pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_TRUE(read_file_if_exists(dir / "missing").is_null());
  EXPECT_TRUE(read_file_if_exists(dir / "folder").is_null());
  // The answer starts as "unset", so the null check proves the FIFO call ran and assigned a value
  // within the five seconds.
  auto answer = std::make_shared<json>("unset");
  ASSERT_TRUE(finishes_within(std::chrono::seconds(5), [=] { *answer = read_file_if_exists(fifo); }));
  EXPECT_TRUE(answer->is_null());

  write_all(dir / "small", "hi");
  EXPECT_EQ(read_file_if_exists(dir / "small").dump(), "[104,105]");
}

// ---- remove_file_quiet -----------------------------------------------------

TEST(RemoveFileQuiet, RemovesFilesAndLinksButNeverFolders) {
  // The file and the link are removed and the link's target stays; a folder and a missing path
  // both answer null without an error, and the folder is kept.
  TempDir dir;
  write_all(dir / "doc", "x");
  write_all(dir / "target", "t");
  fs::create_symlink("target", dir.path() / "link");
  fs::create_directory(dir.path() / "folder");

  EXPECT_TRUE(remove_file_quiet(dir / "doc").is_null());
  EXPECT_TRUE(remove_file_quiet(dir / "link").is_null());
  EXPECT_TRUE(remove_file_quiet(dir / "folder").is_null());
  EXPECT_TRUE(remove_file_quiet(dir / "missing").is_null());
  EXPECT_EQ(list_names(dir.path()), (std::vector<std::string>{"folder", "target"}));
}

// ---- app_data_dir / app_data_file ------------------------------------------

TEST(AppDataDir, UsesXdgDataHomeElseTheHomeFolder) {
  {
    // ScopedEnv puts the variable back at the end of its scope. An absolute XDG_DATA_HOME is used
    // as given, with the identifier appended.
    ScopedEnv xdg("XDG_DATA_HOME", "/data/home");
    EXPECT_EQ(app_data_dir().value(), fs::path("/data/home/com.tqorvane.app"));
  }
  ScopedEnv home("HOME", "/home/someone");
  // An unset, empty or relative XDG_DATA_HOME all fall back to HOME/.local/share.
  for (const std::optional<std::string>& xdg_value : {std::optional<std::string>{}, std::optional<std::string>{""},
                                                     std::optional<std::string>{"relative/data"}}) {
    ScopedEnv xdg("XDG_DATA_HOME", xdg_value);
    EXPECT_EQ(app_data_dir().value(), fs::path("/home/someone/.local/share/com.tqorvane.app"));
  }
}

TEST(AppDataFile, AnswersTheNameInTheDataFolderWhichItCreates) {
  TempDir dir;
  const fs::path data = dir.path() / "share/com.tqorvane.app";
  // The data folder is passed in as a Result, so the test chooses it; the call creates the folder
  // but not the file.
  const auto r = app_data_file("notes.txt", Result<fs::path>::success(data));
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(r.value(), (data / "notes.txt").string());
  EXPECT_TRUE(fs::is_directory(data));
  EXPECT_FALSE(fs::exists(data / "notes.txt"));
}

TEST(AppDataFile, RefusesNamesThatAreNotASinglePlainFileNameAndMakesNoFolder) {
  TempDir dir;
  const fs::path data = dir.path() / "data";
  // The last name holds a NUL, built with a length of 3 because a literal would end at the NUL. No
  // name here creates the folder, so names are checked before the folder is made.
  for (const std::string& name : std::vector<std::string>{"", ".", "..", "a/b", "/etc/passwd", "x/", std::string("a\0b", 3)}) {
    const auto r = app_data_file(name, Result<fs::path>::success(data));
    EXPECT_FALSE(r.ok()) << name;
    EXPECT_FALSE(r.error().empty());
  }
  EXPECT_FALSE(fs::exists(data));
}

TEST(AppDataFile, PassesOnFolderErrorsAndReplacesInvalidUtf8) {
  // A failure to find the folder is passed on with its message unchanged.
  EXPECT_EQ(app_data_file("n", Result<fs::path>::failure("no home")).error(), "no home");

  TempDir dir;
  write_all(dir / "file", "");
  // A folder path below a plain file cannot be created, so the call fails.
  const auto blocked = app_data_file("n", Result<fs::path>::success(dir.path() / "file/data"));
  EXPECT_FALSE(blocked.ok());

  const fs::path odd = dir.path() / "d\xff";
  const auto r = app_data_file("n", Result<fs::path>::success(odd));
  ASSERT_TRUE(r.ok()) << r.error();
  // The invalid byte \xff in the folder name comes back as the three bytes EF BF BD of U+FFFD in
  // the answered path.
  EXPECT_EQ(r.value(), dir / "d\xEF\xBF\xBD/n");
}

// Each maximal ill-formed part gets one mark: the truncated E2 82 gets one; C0 can never lead a
// sequence, so C0 80 gets two; ED cannot be followed by A0, so the surrogate's three bytes get
// three. F4 90 80 80 lies above U+10FFFF and is invalid, while F0 9F 98 80 is a valid four-byte
// sequence.
TEST(Utf8Lossy, ReplacesEachMaximalIllFormedSequence) {
  EXPECT_EQ(detail::utf8_lossy("a\xC3\xA9z"), "a\xC3\xA9z");
  EXPECT_EQ(detail::utf8_lossy("a\xE2\x82z"), "a\xEF\xBF\xBDz");          // truncated sequence: one mark
  EXPECT_EQ(detail::utf8_lossy("\xC0\x80"), "\xEF\xBF\xBD\xEF\xBF\xBD");  // overlong: two marks
  EXPECT_EQ(detail::utf8_lossy("\xED\xA0\x80"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");  // surrogate
  EXPECT_FALSE(detail::is_valid_utf8("\xF4\x90\x80\x80"));
  EXPECT_TRUE(detail::is_valid_utf8("\xF0\x9F\x98\x80"));
}

// ---- tq_apps_default_roots -------------------------------------------------

TEST(AppsDefaultRoots, AnswersTheSharedFolderUnderHomeOnlyWhenItIsAFolder) {
  TempDir dir;
  // HOME points to the temporary folder and USERPROFILE is unset. The root is answered only when
  // it resolves to a folder: absent or a regular file gives an empty array, while a link to a
  // folder or a real folder gives the path as written. The final listing shows the calls created
  // nothing.
  ScopedEnv home("HOME", dir.path().string());
  ScopedEnv profile("USERPROFILE", std::nullopt);
  const std::string root = dir / "pCloud Drive/TQ Apps";

  EXPECT_EQ(tq_apps_default_roots(), json::array());
  fs::create_directory(dir.path() / "pCloud Drive");
  write_all(root, "not a folder");
  EXPECT_EQ(tq_apps_default_roots(), json::array());
  fs::remove(root);
  fs::create_directory(dir.path() / "elsewhere");
  fs::create_symlink(dir.path() / "elsewhere", root);
  EXPECT_EQ(tq_apps_default_roots(), json::array({root}));
  fs::remove(root);
  fs::create_directory(root);
  EXPECT_EQ(tq_apps_default_roots(), json::array({root}));
  EXPECT_EQ(list_names(dir.path()), (std::vector<std::string>{"elsewhere", "pCloud Drive"}));
}

// USERPROFILE is used when HOME is unset, and also when HOME is not valid UTF-8 ("\xff\xfe"); with
// neither set, the answer is an empty array.
TEST(AppsDefaultRoots, FallsBackToUserProfileAndOtherwiseAnswersNothing) {
  TempDir dir;
  fs::create_directories(dir.path() / "pCloud Drive/TQ Apps");
  const json expected = json::array({dir / "pCloud Drive/TQ Apps"});
  {
    ScopedEnv home("HOME", std::nullopt);
    ScopedEnv profile("USERPROFILE", dir.path().string());
    EXPECT_EQ(tq_apps_default_roots(), expected);
  }
  {
    ScopedEnv home("HOME", "\xff\xfe");
    ScopedEnv profile("USERPROFILE", dir.path().string());
    EXPECT_EQ(tq_apps_default_roots(), expected);
  }
  {
    ScopedEnv home("HOME", std::nullopt);
    ScopedEnv profile("USERPROFILE", std::nullopt);
    EXPECT_EQ(tq_apps_default_roots(), json::array());
  }
}

}  // namespace
}  // namespace tq::files
