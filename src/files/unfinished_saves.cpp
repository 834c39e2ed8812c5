// A record is one file in the records folder: a first line naming its kind,
// a JSON line describing the saved file ({"path": its path in hexadecimal,
// "dev", "ino", "old_size"}), then the file's previous bytes, then the new
// ones. It is written under a name of its own ("<dev>-<ino>.<pid>-<n>.partial")
// and takes its working name ("<dev>-<ino>") only when it is complete and on
// the disk. The saving process holds a lock on it throughout, so that a
// reader never takes a save under way for one that was cut short.
#include "unfinished_saves.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <optional>
#include <system_error>
#include <vector>

#include <nlohmann/json.hpp>

#include "file_io.h"
#include "file_paths.h"

namespace tq::files::detail {
namespace fs = std::filesystem;
namespace {

constexpr char kKind[] = "TQ Orvane unfinished save 1\n";
constexpr char kPartial[] = ".partial";
constexpr std::size_t kChunk = std::size_t{1} << 20;
// Longer than any header: the path is at most a few thousand bytes.
constexpr std::size_t kMaxHeader = 64 * 1024;

// One in-place save at a time in this process, so that a save of a file under
// one of its names never copies as previous content what a save under another
// name is writing, nor reaches for the same record.
std::mutex g_in_place;

std::string to_hex(const std::string& bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (const char c : bytes) {
    out += kDigits[static_cast<unsigned char>(c) >> 4];
    out += kDigits[static_cast<unsigned char>(c) & 0xF];
  }
  return out;
}

std::optional<std::string> from_hex(const std::string& text) {
  if (text.size() % 2 != 0) return std::nullopt;
  auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  std::string out;
  for (std::size_t i = 0; i < text.size(); i += 2) {
    const int hi = digit(text[i]), lo = digit(text[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out += static_cast<char>(hi * 16 + lo);
  }
  return out;
}

// Reads exactly `size` bytes at `offset`; answers 0 or the error (EIO when
// the file ends first).
int read_at(int fd, std::uint8_t* into, std::size_t size, std::uint64_t offset) {
  while (size > 0) {
    const ssize_t n = ::pread(fd, into, size, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return EIO;
    into += n;
    size -= static_cast<std::size_t>(n);
    offset += static_cast<std::uint64_t>(n);
  }
  return 0;
}

int write_at(int fd, const std::uint8_t* from, std::size_t size, std::uint64_t offset) {
  while (size > 0) {
    const ssize_t n = ::pwrite(fd, from, size, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    from += n;
    size -= static_cast<std::size_t>(n);
    offset += static_cast<std::uint64_t>(n);
  }
  return 0;
}

// Copies `size` bytes from one file to another; answers 0 or the error.
int copy_bytes(int from, std::uint64_t from_at, int to, std::uint64_t to_at, std::uint64_t size) {
  std::vector<std::uint8_t> buffer(static_cast<std::size_t>(std::min<std::uint64_t>(size, kChunk)));
  for (std::uint64_t done = 0; done < size;) {
    const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, size - done));
    if (const int err = read_at(from, buffer.data(), n, from_at + done); err != 0) return err;
    if (const int err = write_at(to, buffer.data(), n, to_at + done); err != 0) return err;
    done += n;
  }
  return 0;
}

std::string record_name(const struct stat& st) {
  return std::to_string(st.st_dev) + "-" + std::to_string(st.st_ino);
}

// What a record says about its save, and where its two contents lie.
struct Record {
  std::string path;
  std::uint64_t dev = 0, ino = 0;
  std::uint64_t old_at = 0, old_size = 0;
  std::uint64_t new_at = 0, new_size = 0;
};

std::optional<Record> read_record(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return std::nullopt;
  const auto size = static_cast<std::uint64_t>(st.st_size);
  std::string head(static_cast<std::size_t>(std::min<std::uint64_t>(size, kMaxHeader)), '\0');
  if (read_at(fd, reinterpret_cast<std::uint8_t*>(head.data()), head.size(), 0) != 0) return std::nullopt;
  const std::size_t kind = sizeof kKind - 1;
  if (head.compare(0, kind, kKind) != 0) return std::nullopt;
  const auto end = head.find('\n', kind);
  if (end == std::string::npos) return std::nullopt;
  const auto header = nlohmann::json::parse(head.begin() + static_cast<std::ptrdiff_t>(kind),
                                            head.begin() + static_cast<std::ptrdiff_t>(end), nullptr, false);
  if (!header.is_object()) return std::nullopt;
  Record r;
  try {
    auto path = from_hex(header.at("path").get<std::string>());
    if (!path) return std::nullopt;
    r.path = std::move(*path);
    r.dev = header.at("dev").get<std::uint64_t>();
    r.ino = header.at("ino").get<std::uint64_t>();
    r.old_size = header.at("old_size").get<std::uint64_t>();
  } catch (const nlohmann::json::exception&) {
    return std::nullopt;
  }
  r.old_at = end + 1;
  if (size < r.old_at || size - r.old_at < r.old_size) return std::nullopt;
  r.new_at = r.old_at + r.old_size;
  r.new_size = size - r.new_at;
  return r;
}

// Puts the previous content back and flushes it; answers 0 or the error.
int put_back(int fd, int record, const Record& r) {
  if (const int err = copy_bytes(record, r.old_at, fd, 0, r.old_size); err != 0) return err;
  if (::ftruncate(fd, static_cast<off_t>(r.old_size)) != 0) return errno;
  if (::fsync(fd) != 0) return errno;
  return 0;
}

// What a file holds compared with a record of a save of it.
enum class Holds {
  Previous,  // the previous content: the save never touched it
  New,       // the new content: the save had finished
  Mixed,     // each byte from one or the other (or never written): cut short
  Other,     // something else: changed by someone since
};

Holds compare(int fd, int record, const Record& r) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return Holds::Other;
  const auto size = static_cast<std::uint64_t>(st.st_size);
  bool previous = size == r.old_size;
  bool fresh = size == r.new_size;
  // A cut-short save leaves a length between the two, never outside them.
  bool mixed = size >= std::min(r.old_size, r.new_size) && size <= std::max(r.old_size, r.new_size);
  std::vector<std::uint8_t> now(kChunk), before(kChunk), after(kChunk);
  for (std::uint64_t at = 0; at < size && (previous || fresh || mixed); at += kChunk) {
    const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, size - at));
    const auto n_before = static_cast<std::size_t>(at < r.old_size ? std::min<std::uint64_t>(n, r.old_size - at) : 0);
    const auto n_after = static_cast<std::size_t>(at < r.new_size ? std::min<std::uint64_t>(n, r.new_size - at) : 0);
    if (read_at(fd, now.data(), n, at) != 0 || read_at(record, before.data(), n_before, r.old_at + at) != 0 ||
        read_at(record, after.data(), n_after, r.new_at + at) != 0)
      return Holds::Other;
    const bool as_before = n_before == n && std::memcmp(now.data(), before.data(), n) == 0;
    const bool as_after = n_after == n && std::memcmp(now.data(), after.data(), n) == 0;
    previous = previous && as_before;
    fresh = fresh && as_after;
    if (mixed && !as_before && !as_after) {
      // Bytes a crash left unwritten read as zeros.
      for (std::size_t i = 0; i < n && mixed; ++i)
        mixed = (i < n_before && now[i] == before[i]) || (i < n_after && now[i] == after[i]) || now[i] == 0;
    }
  }
  if (fresh) return Holds::New;
  if (previous) return Holds::Previous;
  return mixed ? Holds::Mixed : Holds::Other;
}

// Removes a record that a save in another process began and abandoned before
// the file changed. This process's own are under way.
void remove_abandoned(const fs::path& partial, const std::string& name) {
  const auto pid_at = name.find('.');
  if (pid_at == std::string::npos) return;
  const std::string own = "." + std::to_string(::getpid()) + "-";
  if (name.compare(pid_at, own.size(), own) == 0) return;
  const int fd = ::open(partial.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return;
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0) ::unlink(partial.c_str());
  ::close(fd);
}

std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return names;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(dir);
  return names;
}

}  // namespace

std::string write_in_place_kept(int fd, const std::string& target, ByteSource& source,
                                const Result<fs::path>& records) {
  if (!records.ok()) return records.error();
  const std::lock_guard<std::mutex> one_at_a_time(g_in_place);
  struct stat st {};
  if (::fstat(fd, &st) != 0) return sys_error(errno);
  std::error_code ec;
  fs::create_directories(records.value(), ec);
  if (ec) return ec.message();

  static std::atomic<unsigned> made{0};
  const fs::path partial = records.value() / (record_name(st) + "." + std::to_string(::getpid()) + "-" +
                                              std::to_string(++made) + kPartial);
  const int record = ::open(partial.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (record < 0) return sys_error(errno);
  ::flock(record, LOCK_EX);
  auto give_up = [&](std::string error) {
    ::unlink(partial.c_str());
    ::close(record);
    return error;
  };

  // The previous bytes, then the new ones as the source hands them over.
  const nlohmann::json header = {{"path", to_hex(target)},
                                 {"dev", static_cast<std::uint64_t>(st.st_dev)},
                                 {"ino", static_cast<std::uint64_t>(st.st_ino)},
                                 {"old_size", static_cast<std::uint64_t>(st.st_size)}};
  const std::string head = kKind + header.dump() + "\n";
  Record r;
  r.old_at = head.size();
  r.old_size = static_cast<std::uint64_t>(st.st_size);
  r.new_at = r.old_at + r.old_size;
  if (const int err = write_at(record, reinterpret_cast<const std::uint8_t*>(head.data()), head.size(), 0); err != 0)
    return give_up(sys_error(err));
  if (const int err = copy_bytes(fd, 0, record, r.old_at, r.old_size); err != 0) return give_up(sys_error(err));
  for (;;) {
    std::span<const std::uint8_t> piece;
    std::string error;
    if (!source.next(piece, error)) return give_up(error);
    if (piece.empty()) break;
    if (const int err = write_at(record, piece.data(), piece.size(), r.new_at + r.new_size); err != 0)
      return give_up(sys_error(err));
    r.new_size += piece.size();
  }
  if (::fsync(record) != 0) return give_up(sys_error(errno));

  // The space the new content needs, taken before the file changes: a full
  // disk fails here with nothing changed. Where the file system cannot
  // reserve space, a failed write below puts the previous content back.
  if (r.new_size > 0 && ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(r.new_size)) != 0 &&
      errno != EOPNOTSUPP && errno != ENOSYS)
    return give_up(sys_error(errno));

  const fs::path kept = records.value() / record_name(st);
  if (::link(partial.c_str(), kept.c_str()) != 0) {
    // Another process is saving this file in place, or a record of an
    // earlier save could not be settled: the file stays as it is.
    const int err = errno;
    return give_up(err == EEXIST ? "another save of this file is not finished" : sys_error(err));
  }
  ::unlink(partial.c_str());
  sync_folder(records.value().string());

  int err = copy_bytes(record, r.new_at, fd, 0, r.new_size);
  if (err == 0 && ::ftruncate(fd, static_cast<off_t>(r.new_size)) != 0) err = errno;
  if (err == 0 && ::fsync(fd) != 0) err = errno;
  // On a failure the record stays only when the previous content could not
  // be put back; the next read of the file tries again.
  if (err == 0 || put_back(fd, record, r) == 0) ::unlink(kept.c_str());
  ::close(record);
  return err == 0 ? std::string() : sys_error(err);
}

bool put_right_unfinished_save(const std::string& path, const Result<fs::path>& records) {
  if (!records.ok()) return false;
  const std::vector<std::string> names = names_in(records.value());
  if (names.empty()) return false;
  std::string target = path;
  std::string error;
  if (!resolve_links(target, error)) return false;
  // A file that cannot be written cannot have been written in place either.
  const int fd = ::open(target.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return false;
  }

  bool put_right = false;
  for (const std::string& name : names) {
    const fs::path at = records.value() / name;
    if (name.ends_with(kPartial)) {
      remove_abandoned(at, name);
      continue;
    }
    if (name.find('.') != std::string::npos) continue;
    const int record = ::open(at.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (record < 0) continue;
    // A save under way holds its record; one that ended meanwhile has
    // removed it.
    struct stat held {}, named {};
    const bool settled = ::flock(record, LOCK_EX | LOCK_NB) == 0 && ::fstat(record, &held) == 0 &&
                         ::stat(at.c_str(), &named) == 0 && held.st_ino == named.st_ino && held.st_dev == named.st_dev;
    const auto r = settled ? read_record(record) : std::nullopt;
    const bool same_file = r && r->dev == static_cast<std::uint64_t>(st.st_dev) &&
                           r->ino == static_cast<std::uint64_t>(st.st_ino);
    // The path counts too: a device may be numbered anew after a restart.
    if (r && (same_file || r->path == target)) {
      switch (compare(fd, record, *r)) {
        case Holds::Previous:
        case Holds::New:
          ::unlink(at.c_str());
          break;
        case Holds::Mixed:
          if (put_back(fd, record, *r) == 0) {
            ::unlink(at.c_str());
            put_right = true;
          }
          break;
        case Holds::Other:
          // Changed since by someone who meant it; a record found only by
          // its path may still belong to another name of the file.
          if (same_file) ::unlink(at.c_str());
          break;
      }
    }
    ::close(record);
  }
  ::close(fd);
  return put_right;
}

}  // namespace tq::files::detail
