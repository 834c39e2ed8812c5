/*
 * Carries out the shell's file commands by path: each refuses a path holding NUL, hands the file
 * work to the detail helpers and turns the outcome into a Result with an error text for the page,
 * or into null. Reads first put right a save cut short, then compare the file's status, taken both
 * at opening and after the last byte, with what the caller expects. Both write overloads run
 * through one ByteSource-based write. The data folder is worked out from the environment on each
 * call.
 */
#include "file_commands.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <cstdlib>
#include <system_error>

#include "file_io.h"
#include "file_paths.h"
#include "path_locks.h"
#include "unfinished_saves.h"

namespace tq::files {
namespace fs = std::filesystem;

namespace {

// The system's calls take a path up to its first NUL character: a path that
// holds one would name another file, so every file command refuses it.
bool holds_nul(const std::string& path) { return path.find('\0') != std::string::npos; }

// These texts follow "Could not read <path>: "; kTooLarge spells out kMaxReadBytes, so the two
// change together.
const char kNulInPath[] = "the path holds a NUL character";
const char kTooLarge[] = "file is larger than 64 MiB";
const char kChanged[] = "the file changed before it was read";

// Milliseconds since 1970 with nanoseconds kept: tv_sec 2 and tv_nsec 500000000 give 2500.0.
// stat_answer and as_expected both use it, so a time the page got from file_stat compares exactly
// equal.
double mtime_ms(const struct stat& st) {
  const double seconds = static_cast<double>(st.st_mtim.tv_sec) + static_cast<double>(st.st_mtim.tv_nsec) / 1e9;
  return seconds * 1000.0;
}

// Whether the file opened has the status the caller expects (always, without
// an expectation). The time is worked out as file_stat answers it, so equal
// answers compare equal.
bool as_expected(const struct stat& st, const std::optional<ExpectedStat>& expect) {
  if (!expect) return true;
  // The expected identity is a double from the page, so the inode is turned into a double for the
  // comparison.
  if (expect->ino && static_cast<double>(st.st_ino) != *expect->ino) return false;
  if (expect->dev && static_cast<double>(st.st_dev) != *expect->dev) return false;
  // A time before 1970 never matches, as stat_answer answers null for it.
  return st.st_mtim.tv_sec >= 0 && mtime_ms(st) == expect->mtime_ms &&
         static_cast<std::uint64_t>(st.st_size) == expect->size;
}

// Whether the open file still has the status expected once its bytes are
// read: a write in place meanwhile moves its time or size.
bool still_as_expected(int fd, const std::optional<ExpectedStat>& expect) {
  if (!expect) return true;
  struct stat st {};
  // A failing fstat counts as a changed file.
  return ::fstat(fd, &st) == 0 && as_expected(st, expect);
}

}  // namespace

json bytes_to_json(const Bytes& bytes) {
  json out = json::array();
  auto& items = out.get_ref<json::array_t&>();
  items.reserve(bytes.size());
  for (const std::uint8_t b : bytes) items.emplace_back(static_cast<std::uint64_t>(b));
  return out;
}

Result<Bytes> read_file_bytes_raw(const std::string& path, const std::optional<ExpectedStat>& expect) {
  if (holds_nul(path)) return Result<Bytes>::failure("Could not read " + path + ": " + kNulInPath);
  // Runs before the read so that an interrupted in-place save yields the previous content rather
  // than a half-written file; its answer is not needed here.
  repair_unfinished_save(path, app_data_dir());
  auto read = detail::read_regular_file(path, kMaxReadBytes);
  if (read.too_large) return Result<Bytes>::failure("Could not read " + path + ": " + kTooLarge);
  if (!read.ok) return Result<Bytes>::failure("Could not read " + path + ": " + read.error);
  // Without an expectation both checks pass, so only the status at opening and, with one, the
  // status after the last byte decide.
  if (!as_expected(read.st, expect) || (expect && !as_expected(read.end_st, expect)))
    return Result<Bytes>::failure("Could not read " + path + ": " + kChanged);
  return Result<Bytes>::success(std::move(read.bytes));
}

FileReader::~FileReader() {
  if (fd_ >= 0) ::close(fd_);
}

std::optional<std::size_t> FileReader::read(std::uint8_t* into, std::size_t count, std::string& error) {
  // The size fixed at opening bounds the read: a file grown since gives only that many bytes, then
  // 0.
  const std::uint64_t left = size_ - offset_;
  if (left == 0) return 0;
  if (count > left) count = static_cast<std::size_t>(left);
  // fd_ of -1 marks a reader built from bytes already read; pieces are copied out of bytes_.
  if (fd_ < 0) {
    std::memcpy(into, bytes_.data() + offset_, count);
    offset_ += count;
    return count;
  }
  for (;;) {
    const ssize_t n = ::pread(fd_, into, count, static_cast<off_t>(offset_));
    // A read interrupted by a signal is retried at the same offset.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = "Could not read " + path_ + ": " + detail::sys_error(errno);
      return std::nullopt;
    }
    // pread answering 0 before size_ bytes means the file shrank; failing here keeps callers from
    // taking it as the end.
    if (n == 0) {
      error = "Could not read " + path_ + ": the file became shorter while it was read";
      return std::nullopt;
    }
    offset_ += static_cast<std::uint64_t>(n);
    // The status is taken again only once the last byte is read, so a write in place during the
    // read fails it here.
    if (offset_ == size_ && !still_as_expected(fd_, expect_)) {
      error = "Could not read " + path_ + ": " + kChanged;
      return std::nullopt;
    }
    return static_cast<std::size_t>(n);
  }
}

Result<std::shared_ptr<FileReader>> open_file_bytes(const std::string& path, const std::optional<ExpectedStat>& expect) {
  using R = Result<std::shared_ptr<FileReader>>;
  if (holds_nul(path)) return R::failure("Could not read " + path + ": " + kNulInPath);
  repair_unfinished_save(path, app_data_dir());
  auto opened = detail::open_regular_file(path, kMaxReadBytes);
  if (opened.too_large) return R::failure("Could not read " + path + ": " + kTooLarge);
  if (opened.fd < 0) return R::failure("Could not read " + path + ": " + opened.error);
  // No reader owns the descriptor yet, so it is closed here.
  if (!as_expected(opened.st, expect)) {
    ::close(opened.fd);
    return R::failure("Could not read " + path + ": " + kChanged);
  }
  // Files reported at 1 MiB or more stay open; the reader owns the descriptor and closes it when
  // destroyed.
  if (opened.size >= kWholeReadBytes)
    return R::success(std::make_shared<FileReader>(opened.fd, opened.size, path, expect));
  // Smaller reported sizes, such as 0 for /proc files, are read to their end now, up to
  // kMaxReadBytes.
  auto read = detail::read_to_end(opened.fd, opened.size, kMaxReadBytes);
  if (detail::after_whole_read) detail::after_whole_read(path);
  // The status is taken before closing, while the descriptor still names the file that was read.
  const bool unchanged = still_as_expected(opened.fd, expect);
  ::close(opened.fd);
  if (read.too_large) return R::failure("Could not read " + path + ": " + kTooLarge);
  if (!read.ok) return R::failure("Could not read " + path + ": " + read.error);
  if (!unchanged) return R::failure("Could not read " + path + ": " + kChanged);
  return R::success(std::make_shared<FileReader>(std::move(read.bytes)));
}

Result<json> read_file_bytes(const std::string& path, const std::optional<ExpectedStat>& expect) {
  auto read = read_file_bytes_raw(path, expect);
  if (!read.ok()) return Result<json>::failure(read.error());
  return Result<json>::success(bytes_to_json(read.value()));
}

Result<json> write_file_bytes(const std::string& path, const Bytes& contents) {
  MemorySource source(contents.data(), contents.size());
  return write_file_bytes(path, source);
}

Result<json> write_file_bytes(const std::string& path, ByteSource& contents) {
  if (holds_nul(path)) return Result<json>::failure("Could not write " + path + ": " + kNulInPath);
  // The folder that holds the file, read without trailing separators so that
  // "a/b/" names the entry "b" in "a".
  std::string trimmed = path;
  while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
  const fs::path parent = fs::path(trimmed).parent_path();
  // No folder is made for a bare name (empty parent) or for a file under the root: "/x" has parent
  // "/", its own root path.
  if (!parent.empty() && parent != parent.root_path()) {
    std::error_code ec;
    fs::create_directories(parent, ec);
    // This error is the system text alone, without the "Could not write" prefix.
    if (ec) return Result<json>::failure(ec.message());
  }
  struct stat written {};
  const std::string error =
      detail::replace_file_contents(path, contents, unfinished_saves_dir(app_data_dir()), &written);
  if (!error.empty()) return Result<json>::failure("Could not write " + path + ": " + error);
  // An inode and seconds both left zero mean the status was not filled in, so null is answered.
  if (written.st_ino == 0 && written.st_mtim.tv_sec == 0) return Result<json>::success(nullptr);
  return Result<json>::success(stat_answer(written));
}

json repair_unfinished_save(const std::string& path) { return repair_unfinished_save(path, app_data_dir()); }

bool repair_unfinished_save(const std::string& path, const Result<fs::path>& data_dir) {
  if (holds_nul(path)) return false;
  std::string target = path;
  std::string error;
  // Links are resolved first so the lock key and the repair name the file itself, whatever name
  // the caller used.
  if (!detail::resolve_links(target, error)) return false;
  // Not while this process saves the same file.
  const detail::PathLock no_save_meanwhile(detail::save_key(target));
  return detail::put_right_unfinished_save(target, unfinished_saves_dir(data_dir));
}

json file_stat(const std::string& path) {
  if (holds_nul(path)) return nullptr;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return nullptr;
  return stat_answer(st);
}

json stat_answer(const struct stat& st) {
  // Times before 1970 answer null, which also keeps as_expected from ever matching them.
  if (st.st_mtim.tv_sec < 0) return nullptr;
  json out = json::object();
  out["mtime_ms"] = mtime_ms(st);
  out["size"] = static_cast<std::uint64_t>(st.st_size);
  out["ino"] = static_cast<std::uint64_t>(st.st_ino);
  out["dev"] = static_cast<std::uint64_t>(st.st_dev);
  return out;
}

std::optional<Bytes> read_file_if_exists_raw(const std::string& path) {
  if (holds_nul(path)) return std::nullopt;
  // Every failure, a file over kMaxQuietReadBytes included, becomes nullopt; callers cannot tell
  // missing from unreadable.
  auto read = detail::read_regular_file(path, kMaxQuietReadBytes);
  if (!read.ok) return std::nullopt;
  return std::move(read.bytes);
}

json read_file_if_exists(const std::string& path) {
  auto bytes = read_file_if_exists_raw(path);
  if (!bytes) return nullptr;
  return bytes_to_json(*bytes);
}

json remove_file_quiet(const std::string& path) {
  if (holds_nul(path)) return nullptr;
  // unlink removes a file or a link itself and refuses folders.
  (void)::unlink(path.c_str());
  return nullptr;
}

Result<fs::path> app_data_dir() {
  const char* data_home = std::getenv("XDG_DATA_HOME");
  // A relative data home is ignored and the home folder used instead.
  if (data_home && data_home[0] == '/') return Result<fs::path>::success(fs::path(data_home) / "com.tqorvane.app");

  std::string home;
  if (const char* env = std::getenv("HOME"); env && *env) {
    home = env;
  } else {
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf answers -1 when there is no fixed limit; a 16384-byte buffer is used then.
    std::string buffer(size > 0 ? static_cast<std::size_t>(size) : 16384, '\0');
    struct passwd pw {};
    struct passwd* found = nullptr;
    // getpwuid_r can return 0 with found left null when the user has no entry, so both are
    // checked.
    if (::getpwuid_r(::geteuid(), &pw, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir)
      home = found->pw_dir;
  }
  if (home.empty()) return Result<fs::path>::failure("The home folder could not be determined");
  return Result<fs::path>::success(fs::path(home) / ".local" / "share" / "com.tqorvane.app");
}

Result<fs::path> unfinished_saves_dir(const Result<fs::path>& data_dir) {
  // A data folder that could not be found passes its error on unchanged.
  if (!data_dir.ok()) return data_dir;
  return Result<fs::path>::success(data_dir.value() / "unfinished-saves");
}

Result<json> app_data_file(const std::string& name) { return app_data_file(name, app_data_dir()); }

Result<json> app_data_file(const std::string& name, const Result<fs::path>& data_dir) {
  // Only one plain name is accepted, so the path answered stays inside the data folder.
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos ||
      name.find('\0') != std::string::npos)
    return Result<json>::failure("Not a plain file name: " + detail::utf8_lossy(name));
  if (!data_dir.ok()) return Result<json>::failure(data_dir.error());
  std::error_code ec;
  fs::create_directories(data_dir.value(), ec);
  if (ec) return Result<json>::failure(ec.message());
  // The folder is created only after the name passes.
  return Result<json>::success(detail::utf8_lossy((data_dir.value() / name).string()));
}

json tq_apps_default_roots() {
  std::string home;
  // The first variable set, non-empty and valid UTF-8 is used; an invalid one is passed over for
  // the next.
  for (const char* key : {"HOME", "USERPROFILE"}) {
    const char* value = std::getenv(key);
    if (value && *value && detail::is_valid_utf8(value)) {
      home = value;
      break;
    }
  }
  json out = json::array();
  if (home.empty()) return out;
  const fs::path candidate = fs::path(home) / "pCloud Drive" / "TQ Apps";
  struct stat st {};
  // stat follows links, so a link to a folder counts; anything else, or a failing stat, leaves the
  // array empty.
  if (::stat(candidate.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) out.push_back(detail::utf8_lossy(candidate.string()));
  return out;
}

}  // namespace tq::files
