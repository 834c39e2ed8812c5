#include "file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>

namespace tq::files::detail {
namespace {

std::string sys_error(int err) { return std::strerror(err); }

const char kNotRegular[] = "Not a regular file";

// Folder part of a path: "." for a bare name, "/" for a top-level entry.
std::string folder_of(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string name_of(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Writes all bytes, retrying short writes and interrupted calls.
int write_all(int fd, const std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return 0;
}

// Follows symbolic links to the path they finally name, so that replacing
// the file replaces the link's target and the link stays a link.
bool resolve_links(std::string& path, std::string& error) {
  for (int hops = 0;; ++hops) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return true;
    if (hops >= 40) {
      error = sys_error(ELOOP);
      return false;
    }
    std::string link(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 256) + 1, '\0');
    for (;;) {
      const ssize_t n = ::readlink(path.c_str(), link.data(), link.size());
      if (n < 0) {
        error = sys_error(errno);
        return false;
      }
      if (static_cast<std::size_t>(n) < link.size()) {
        link.resize(static_cast<std::size_t>(n));
        break;
      }
      link.resize(link.size() * 2);
    }
    if (!link.empty() && link[0] == '/') {
      path = link;
    } else {
      const std::string folder = folder_of(path);
      path = (folder == "/" ? std::string("/") : folder + "/") + link;
    }
  }
}

// Creates or truncates the file and writes the bytes into it directly.
// O_NONBLOCK keeps a FIFO without a reader from blocking the caller.
std::string write_in_place(const std::string& path, const std::uint8_t* data, std::size_t size) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
  if (fd < 0) return sys_error(errno);
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  int err = write_all(fd, data, size);
  if (::close(fd) != 0 && err == 0 && errno != EINTR) err = errno;
  return err == 0 ? std::string() : sys_error(err);
}

std::string random_suffix() {
  thread_local std::mt19937_64 rng{std::random_device{}()};
  static const char kChars[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::string out(8, 'x');
  for (auto& c : out) c = kChars[rng() % (sizeof(kChars) - 1)];
  return out;
}

void sync_folder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

ReadOutcome read_regular_file(const std::string& path, std::uint64_t limit) {
  ReadOutcome out;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    out.error = sys_error(errno);
    return out;
  }
  if (S_ISDIR(st.st_mode)) {
    out.error = sys_error(EISDIR);
    return out;
  }
  if (!S_ISREG(st.st_mode)) {
    out.error = kNotRegular;
    return out;
  }
  if (static_cast<std::uint64_t>(st.st_size) > limit) {
    out.too_large = true;
    out.error = sys_error(EFBIG);
    return out;
  }
  // The path may have changed since stat: open without blocking and check
  // again on the open descriptor.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    out.error = sys_error(errno);
    return out;
  }
  struct stat fst {};
  if (::fstat(fd, &fst) != 0) {
    out.error = sys_error(errno);
    ::close(fd);
    return out;
  }
  if (!S_ISREG(fst.st_mode)) {
    out.error = S_ISDIR(fst.st_mode) ? sys_error(EISDIR) : std::string(kNotRegular);
    ::close(fd);
    return out;
  }
  if (static_cast<std::uint64_t>(fst.st_size) > limit) {
    out.too_large = true;
    out.error = sys_error(EFBIG);
    ::close(fd);
    return out;
  }
  out.bytes.reserve(static_cast<std::size_t>(fst.st_size));
  std::uint8_t buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      out.error = sys_error(errno);
      out.bytes.clear();
      ::close(fd);
      return out;
    }
    if (n == 0) break;
    // A file that grows while it is read never takes more than the limit.
    if (out.bytes.size() + static_cast<std::size_t>(n) > limit) {
      out.too_large = true;
      out.error = sys_error(EFBIG);
      out.bytes = {};
      ::close(fd);
      return out;
    }
    out.bytes.insert(out.bytes.end(), buffer, buffer + n);
  }
  ::close(fd);
  out.ok = true;
  return out;
}

std::string replace_file_contents(const std::string& path, const std::uint8_t* data, std::size_t size) {
  if (path.empty() || path.back() == '/') return write_in_place(path, data, size);

  std::string target = path;
  std::string error;
  if (!resolve_links(target, error)) return error;

  struct stat st {};
  const bool exists = ::stat(target.c_str(), &st) == 0;
  if (exists && S_ISDIR(st.st_mode)) return sys_error(EISDIR);
  // Devices and FIFOs are written to, never replaced by a regular file.
  if (exists && !S_ISREG(st.st_mode)) return write_in_place(target, data, size);

  const std::string folder = folder_of(target);
  std::string stem = name_of(target).substr(0, 100);
  std::string temp;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temp = (folder == "/" ? std::string("/") : folder + "/") + "." + stem + ".tmp-" + random_suffix();
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    const int err = errno;
    // The folder takes no new file (read-only folder, no permission): the
    // existing file may still be writable, so write it in place. Other
    // failures (no space, too many open files) leave an existing file alone;
    // for a new file the direct attempt answers the system's own reason.
    if (!exists || err == EACCES || err == EPERM || err == EROFS) return write_in_place(target, data, size);
    return sys_error(err);
  }

  auto discard = [&](int err) {
    if (fd >= 0) ::close(fd);
    ::unlink(temp.c_str());
    return sys_error(err);
  };

  if (exists) {
    // Keep the file's owner and permissions. When the owner cannot be kept,
    // replacing would hand the file to this user: write in place instead.
    struct stat tst {};
    if (::fstat(fd, &tst) != 0) return discard(errno);
    if ((tst.st_uid != st.st_uid || tst.st_gid != st.st_gid) && ::fchown(fd, st.st_uid, st.st_gid) != 0) {
      discard(errno);
      return write_in_place(target, data, size);
    }
    if (::fchmod(fd, st.st_mode & 07777) != 0) {
      discard(errno);
      return write_in_place(target, data, size);
    }
  }

  if (const int err = write_all(fd, data, size); err != 0) return discard(err);
  if (::fsync(fd) != 0) return discard(errno);
  const int closed = ::close(fd);
  fd = -1;
  if (closed != 0 && errno != EINTR) return discard(errno);

  if (::rename(temp.c_str(), target.c_str()) != 0) {
    const int err = errno;
    ::unlink(temp.c_str());
    // A sticky folder or a busy entry refuses the replacement while the
    // file itself may still be writable; the old content is intact here.
    if (err == EPERM || err == EACCES || err == EBUSY) return write_in_place(target, data, size);
    return sys_error(err);
  }
  sync_folder(folder);
  return {};
}

namespace {

// Length of the well-formed UTF-8 sequence at `i`, or 0 when ill-formed;
// `bad` then receives the length of the maximal ill-formed prefix.
std::size_t utf8_sequence(const std::string& s, std::size_t i, std::size_t& bad) {
  const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char c = b(i);
  bad = 1;
  if (c < 0x80) return 1;
  std::size_t need;
  unsigned char lo = 0x80, hi = 0xBF;
  if (c >= 0xC2 && c <= 0xDF) {
    need = 1;
  } else if (c >= 0xE0 && c <= 0xEF) {
    need = 2;
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    need = 3;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  for (std::size_t k = 1; k <= need; ++k) {
    if (i + k >= s.size()) return 0;
    const unsigned char d = b(i + k);
    const unsigned char l = k == 1 ? lo : 0x80;
    const unsigned char h = k == 1 ? hi : 0xBF;
    if (d < l || d > h) return 0;
    bad = k + 1;
  }
  return need + 1;
}

}  // namespace

bool is_valid_utf8(const std::string& text) {
  for (std::size_t i = 0; i < text.size();) {
    std::size_t bad;
    const std::size_t n = utf8_sequence(text, i, bad);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

std::string utf8_lossy(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    std::size_t bad;
    const std::size_t n = utf8_sequence(text, i, bad);
    if (n == 0) {
      out += "\xEF\xBF\xBD";
      i += bad;
    } else {
      out.append(text, i, n);
      i += n;
    }
  }
  return out;
}

}  // namespace tq::files::detail
