// Files read and written in pieces: what a large read or write through the
// bridge sees when the file changes under it, and when its bytes arrive or
// fail part-way.
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <memory>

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

// `size` bytes that differ from one position to the next.
std::string pattern(std::size_t size, char seed) {
  std::string out(size, '\0');
  for (std::size_t i = 0; i < size; ++i) out[i] = static_cast<char>(seed + i * 31 + i / 251);
  return out;
}

// Reads what remains of the reader, `piece` bytes at a time.
Result<std::string> drain(FileReader& reader, std::size_t piece) {
  std::string out, error;
  std::vector<std::uint8_t> buffer(piece);
  for (;;) {
    const auto got = reader.read(buffer.data(), buffer.size(), error);
    if (!got) return Result<std::string>::failure(error);
    if (*got == 0) return Result<std::string>::success(out);
    out.append(reinterpret_cast<const char*>(buffer.data()), *got);
  }
}

std::shared_ptr<FileReader> open(const std::string& path) {
  auto opened = open_file_bytes(path);
  EXPECT_TRUE(opened.ok()) << opened.error();
  return opened.ok() ? opened.value() : nullptr;
}

struct ChangeCase {
  const char* name;
  // Changes the file at `path` after 1 MiB of its 3 MiB has been read.
  void (*change)(const std::string& path);
  // What the whole read answers: the bytes of the file as opened, or an error.
  bool reads_the_old_bytes;
};

void PrintTo(const ChangeCase& c, std::ostream* os) { *os << c.name; }

class FileChangingWhileRead : public ::testing::TestWithParam<ChangeCase> {};

TEST_P(FileChangingWhileRead, AnswersTheBytesAsOpenedOrFails) {
  TempDir dir;
  const std::string path = dir / "doc.bin";
  const std::string old_bytes = pattern(3 << 20, 'a');
  write_all(path, old_bytes);
  auto reader = open(path);
  ASSERT_TRUE(reader);
  EXPECT_EQ(reader->size(), old_bytes.size());

  std::vector<std::uint8_t> first(1 << 20);
  std::string error;
  ASSERT_EQ(reader->read(first.data(), first.size(), error), std::optional<std::size_t>(first.size()));
  GetParam().change(path);
  const auto rest = drain(*reader, 100'000);

  if (GetParam().reads_the_old_bytes) {
    ASSERT_TRUE(rest.ok()) << rest.error();
    EXPECT_TRUE(std::string(first.begin(), first.end()) + rest.value() == old_bytes);
  } else {
    ASSERT_FALSE(rest.ok());
    EXPECT_EQ(rest.error(), "Could not read " + path + ": the file became shorter while it was read");
  }
}

INSTANTIATE_TEST_SUITE_P(
    ReadFileBytes, FileChangingWhileRead,
    ::testing::Values(
        ChangeCase{"unchanged", [](const std::string&) {}, true},
        ChangeCase{"replaced_by_a_save",
                   [](const std::string& path) {
                     write_all(path + ".new", pattern(2 << 20, 'z'));
                     ASSERT_EQ(::rename((path + ".new").c_str(), path.c_str()), 0);
                   },
                   true},
        ChangeCase{"removed", [](const std::string& path) { ASSERT_EQ(::unlink(path.c_str()), 0); }, true},
        // Bytes appended after opening are not part of this read.
        ChangeCase{"grown",
                   [](const std::string& path) {
                     FILE* f = std::fopen(path.c_str(), "ab");
                     std::fputs("more", f);
                     std::fclose(f);
                   },
                   true},
        ChangeCase{"cut_short_in_place", [](const std::string& path) { ASSERT_EQ(::truncate(path.c_str(), 2 << 20), 0); },
                   false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(OpenFileBytes, RefusesWhatReadFileBytesRefusesWithTheSameTexts) {
  TempDir dir;
  fs::create_directory(dir.path() / "folder");
  write_all(dir / "over.bin", "");
  ASSERT_EQ(::truncate((dir / "over.bin").c_str(), 64ll * 1024 * 1024 + 1), 0);
  for (const std::string& path :
       {dir / "missing", dir / "folder", dir / "over.bin", dir / "a" + std::string("\0b", 2)}) {
    const auto opened = open_file_bytes(path);
    const auto whole = read_file_bytes(path);
    ASSERT_FALSE(opened.ok()) << path;
    ASSERT_FALSE(whole.ok()) << path;
    EXPECT_EQ(opened.error(), whole.error());
  }
}

// Files of /proc report the size 0 whatever they hold; a read of one in
// pieces answers what a whole read answers.
TEST(OpenFileBytes, AFileWhoseSizeReadsZeroIsReadToItsEnd) {
  const std::string path = "/proc/version";
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  ASSERT_EQ(st.st_size, 0);
  auto reader = open(path);
  ASSERT_TRUE(reader);
  const auto pieces = drain(*reader, 7);
  ASSERT_TRUE(pieces.ok()) << pieces.error();
  const auto whole = read_file_bytes_raw(path);
  ASSERT_TRUE(whole.ok()) << whole.error();
  EXPECT_GT(pieces.value().size(), 0u);
  EXPECT_EQ(reader->size(), pieces.value().size());
  EXPECT_EQ(pieces.value(), std::string(whole.value().begin(), whole.value().end()));
}

TEST(OpenFileBytes, AnEmptyFileEndsAtOnce) {
  TempDir dir;
  write_all(dir / "empty", "");
  auto reader = open(dir / "empty");
  ASSERT_TRUE(reader);
  EXPECT_EQ(reader->size(), 0u);
  EXPECT_EQ(drain(*reader, 16).value(), "");
}

// Hands out its bytes in pieces of the given sizes, in turn, then fails
// after `fail_after` bytes when that is set.
class PieceSource : public ByteSource {
 public:
  PieceSource(std::string bytes, std::vector<std::size_t> sizes, std::optional<std::size_t> fail_after = std::nullopt)
      : bytes_(std::move(bytes)), sizes_(std::move(sizes)), fail_after_(fail_after) {}
  bool next(std::span<const std::uint8_t>& piece, std::string& error) override {
    if (fail_after_ && at_ >= *fail_after_) {
      error = "the page went away";
      return false;
    }
    const std::size_t n = std::min(sizes_[turn_++ % sizes_.size()], bytes_.size() - at_);
    piece = {reinterpret_cast<const std::uint8_t*>(bytes_.data()) + at_, n};
    at_ += n;
    return true;
  }

 private:
  std::string bytes_;
  std::vector<std::size_t> sizes_;
  std::optional<std::size_t> fail_after_;
  std::size_t at_ = 0, turn_ = 0;
};

TEST(WriteFileBytes, WritesEveryPieceOfASourceInOrder) {
  TempDir dir;
  const std::string bytes = pattern((5 << 20) + 3, 'q');
  write_all(dir / "doc", "old");
  fs::create_hard_link(dir.path() / "doc", dir.path() / "second-name");  // written in place
  for (const std::string& path : {dir / "new/doc", dir / "doc"}) {
    PieceSource source(bytes, {1, 8191, 1 << 20, 7});
    const auto r = write_file_bytes(path, source);
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_TRUE(read_all(path) == bytes) << path;
  }
  EXPECT_TRUE(read_all(dir / "second-name") == bytes);
}

TEST(WriteFileBytes, ASourceThatFailsPartWayKeepsTheOldBytesAndLeavesNothingBeside) {
  TempDir dir;
  write_all(dir / "doc", "old");
  PieceSource source(pattern(3 << 20, 'r'), {1 << 20}, 2u << 20);
  const auto r = write_file_bytes(dir / "doc", source);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "Could not write " + (dir / "doc") + ": the page went away");
  EXPECT_EQ(read_all(dir / "doc"), "old");
  EXPECT_EQ(list_names(dir.path()), std::vector<std::string>{"doc"});
}

}  // namespace
}  // namespace tq::files
