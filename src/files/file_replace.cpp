// Replacing a file's content so that it never holds a partial document,
// while keeping what writing the file in place would keep.
//
// The new bytes go into an unnamed file in the target's folder (O_TMPFILE),
// which gets the target's owner, permissions and extended attributes, is
// flushed, given a name of its own (save_names.h) and renamed over the
// target. Where the file system has no unnamed files, a file of such a name
// is created directly. A save that is killed between naming and renaming
// leaves its file behind, and the next save of that document removes it.
//
// A file that cannot be replaced (it has several names, or its folder takes
// no new file) is written in place, with its previous content kept aside
// until the new one is durable (unfinished_saves.h). Saves of one file run one
// after another.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <vector>

#include "file_io.h"
#include "file_paths.h"
#include "path_locks.h"
#include "save_names.h"
#include "unfinished_saves.h"

namespace tq::files::detail {
namespace fs = std::filesystem;
namespace {

// Writes every piece of the source; answers "" or the error.
std::string write_source(int fd, ByteSource& source) {
  for (;;) {
    std::span<const std::uint8_t> piece;
    std::string error;
    if (!source.next(piece, error)) return error;
    if (piece.empty()) return {};
    if (const int err = write_all(fd, piece.data(), piece.size()); err != 0) return sys_error(err);
  }
}

// The status of the file written, taken from its own descriptor once every
// byte is in: renaming it afterwards changes neither its time nor its size.
void note_written(int fd, struct stat* written) {
  if (written && ::fstat(fd, written) != 0) *written = {};
}

// Creates or truncates the file and writes the bytes into it directly.
// O_NONBLOCK keeps a FIFO without a reader from blocking the caller.
std::string write_in_place(const std::string& path, ByteSource& source, struct stat* written) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
  if (fd < 0) return sys_error(errno);
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  std::string error = write_source(fd, source);
  if (error.empty()) note_written(fd, written);
  if (::close(fd) != 0 && error.empty() && errno != EINTR) error = sys_error(errno);
  return error;
}

// Copies every extended attribute of `from` to `to`; false when one cannot be
// read or set.
bool copy_xattrs(int from, int to) {
  std::vector<char> names;
  for (;;) {
    const ssize_t size = ::flistxattr(from, nullptr, 0);
    if (size < 0) return errno == ENOTSUP;
    if (size == 0) return true;
    names.resize(static_cast<std::size_t>(size));
    const ssize_t got = ::flistxattr(from, names.data(), names.size());
    if (got >= 0) {
      names.resize(static_cast<std::size_t>(got));
      break;
    }
    if (errno != ERANGE) return false;
  }
  std::vector<char> value;
  for (std::size_t at = 0; at < names.size();) {
    const char* name = names.data() + at;
    at += std::strlen(name) + 1;
    for (;;) {
      const ssize_t size = ::fgetxattr(from, name, nullptr, 0);
      if (size < 0) return false;
      value.resize(static_cast<std::size_t>(size));
      const ssize_t got = ::fgetxattr(from, name, value.data(), value.size());
      if (got >= 0) {
        value.resize(static_cast<std::size_t>(got));
        break;
      }
      if (errno != ERANGE) return false;
    }
    if (::fsetxattr(to, name, value.data(), value.size(), 0) != 0) return false;
  }
  return true;
}

// How a replacement attempt ended.
enum class Outcome { Done, Failed, InPlace };

struct Attempt {
  Outcome outcome;
  std::string error;    // Failed
  int content_fd = -1;  // InPlace after the source was read: a file holding its bytes
};

Attempt failed(int err) { return {Outcome::Failed, sys_error(err)}; }
Attempt failed(std::string error) { return {Outcome::Failed, std::move(error)}; }
Attempt in_place(int content_fd = -1) { return {Outcome::InPlace, {}, content_fd}; }

// Gives the new file the existing file's owner, permissions and extended
// attributes. When one of them cannot be kept, replacing would lose it: the
// caller writes in place instead.
bool take_over_attributes(int fd, int existing, const struct stat& st) {
  struct stat tst {};
  if (::fstat(fd, &tst) != 0) return false;
  if ((tst.st_uid != st.st_uid || tst.st_gid != st.st_gid) && ::fchown(fd, st.st_uid, st.st_gid) != 0) return false;
  if (::fchmod(fd, st.st_mode & 07777) != 0) return false;
  return copy_xattrs(existing, fd);
}

// Fills the new file and flushes it; answers "" or the error.
std::string fill(int fd, ByteSource& source, struct stat* written) {
  if (std::string error = write_source(fd, source); !error.empty()) return error;
  if (::fsync(fd) != 0) return sys_error(errno);
  note_written(fd, written);
  return {};
}

// Moves the named new file over the target, removing it when that fails.
Attempt move_into_place(const std::string& temp, const std::string& target, const std::string& folder) {
  if (::rename(temp.c_str(), target.c_str()) != 0) {
    const int err = errno;
    // A sticky folder or a busy entry refuses the replacement while the
    // file itself may still be writable; the old content is intact here.
    // The source has been read: the new file, kept open, holds its bytes.
    int content = -1;
    if (err == EPERM || err == EACCES || err == EBUSY) content = ::open(temp.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    ::unlink(temp.c_str());
    if (content >= 0) return in_place(content);
    return failed(err);
  }
  sync_folder(folder);
  return {Outcome::Done, {}};
}

// Closes the new file and renames it over the target. Its lock stays on a
// second descriptor until then, so that no other save takes it for a
// leftover meanwhile.
Attempt close_and_move(int fd, const std::string& temp, const std::string& target, const std::string& folder) {
  const int held = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (held < 0) {
    const int err = errno;
    ::close(fd);
    ::unlink(temp.c_str());
    return failed(err);
  }
  if (::close(fd) != 0 && errno != EINTR) {
    const int err = errno;
    ::close(held);
    ::unlink(temp.c_str());
    return failed(err);
  }
  Attempt attempt = move_into_place(temp, target, folder);
  ::close(held);
  return attempt;
}

Attempt replace_through_named(const std::string& target, const std::string& folder, int existing,
                              const struct stat* st, ByteSource& source, SaveName& temp, struct stat* written);

// A name drawn again this many times at most when each one is taken.
constexpr int kNameDraws = 10;

// The new content in an unnamed file, named only for the rename. Answers
// nothing when the file system has no unnamed files.
std::optional<Attempt> replace_through_unnamed(const std::string& target, const std::string& folder, int existing,
                                               const struct stat* st, ByteSource& source, struct stat* written) {
  // Readable too: when it cannot be named, its bytes are copied from it.
  const int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
  if (fd < 0) {
    const int err = errno;
    if (err == EOPNOTSUPP || err == EISDIR || err == EINVAL || err == ENOENT) return std::nullopt;
    if (err == EACCES || err == EPERM || err == EROFS) return in_place();
    return failed(err);
  }
  if (st && !take_over_attributes(fd, existing, *st)) {
    ::close(fd);
    return in_place();
  }
  if (std::string error = fill(fd, source, written); !error.empty()) {
    ::close(fd);
    return failed(std::move(error));
  }
  // Held before it has a name.
  ::flock(fd, LOCK_EX);
  SaveName temp(target);
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  int linked = -1, link_err = 0;
  for (int draw = 0; draw < kNameDraws; ++draw) {
    if (draw > 0) temp.redraw();
    linked = ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, temp.path().c_str(), AT_SYMLINK_FOLLOW);
    link_err = errno;
    if (linked == 0 || link_err != EEXIST) break;
  }
  if (linked != 0) {
    // Without /proc the unnamed file cannot be named: write a named one
    // under the name drawn, copied from the unnamed one, which holds the
    // bytes already read.
    Attempt attempt = link_err == ENOENT ? [&] {
      FileSource copy(fd);
      return replace_through_named(target, folder, existing, st, copy, temp, written);
    }() : failed(link_err);
    ::close(fd);
    return attempt;
  }
  return close_and_move(fd, temp.path(), target, folder);
}

// The new content in a named file beside the target, under the name `temp`
// holds or, when that is taken, one drawn again.
Attempt replace_through_named(const std::string& target, const std::string& folder, int existing,
                              const struct stat* st, ByteSource& source, SaveName& temp, struct stat* written) {
  int fd = -1, err = 0;
  for (int draw = 0; draw < kNameDraws && fd < 0; ++draw) {
    if (draw > 0) temp.redraw();
    fd = ::open(temp.path().c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW, 0666);
    if (fd < 0) {
      err = errno;
      if (err != EEXIST) break;
      continue;
    }
    // A save in another process may have taken the fresh file for a leftover
    // and removed it before this lock: then the name is drawn again.
    ::flock(fd, LOCK_EX);
    if (!names_file(temp.path(), fd)) {
      ::close(fd);
      fd = -1;
      err = EEXIST;
    }
  }
  if (fd < 0) {
    // The folder takes no new file (read-only folder, no permission): the
    // existing file may still be writable, so write it in place. Other
    // failures (no space, too many open files) leave an existing file alone;
    // for a new file the direct attempt answers the system's own reason.
    if (!st || err == EACCES || err == EPERM || err == EROFS) return in_place();
    return failed(err);
  }
  auto discard = [&](Attempt attempt) {
    ::close(fd);
    ::unlink(temp.path().c_str());
    return attempt;
  };
  if (st && !take_over_attributes(fd, existing, *st)) return discard(in_place());
  if (std::string error = fill(fd, source, written); !error.empty()) return discard(failed(std::move(error)));
  return close_and_move(fd, temp.path(), target, folder);
}

// Writes an existing regular file in place, keeping its previous content
// until the new one is durable.
std::string write_kept(const std::string& target, ByteSource& source, const Result<fs::path>& records,
                       struct stat* written) {
  const int fd = ::open(target.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return sys_error(errno);
  std::string error = write_in_place_kept(fd, target, source, records);
  if (error.empty()) note_written(fd, written);
  if (::close(fd) != 0 && error.empty() && errno != EINTR) error = sys_error(errno);
  return error;
}

}  // namespace

std::string replace_file_contents(const std::string& path, const std::uint8_t* data, std::size_t size,
                                  const Result<fs::path>& records, struct stat* written) {
  MemorySource source(data, size);
  return replace_file_contents(path, source, records, written);
}

std::string replace_file_contents(const std::string& path, ByteSource& source, const Result<fs::path>& records,
                                  struct stat* written) {
  if (written) *written = {};
  if (path.empty() || path.back() == '/') return write_in_place(path, source, written);

  std::string target = path;
  std::string error;
  if (!resolve_links(target, error)) return error;
  const PathLock one_save_at_a_time(save_key(target));
  // What an earlier save cut short is put right before this one begins, so
  // that the previous content it keeps is whole.
  put_right_unfinished_save(target, records);

  struct stat st {};
  const bool exists = ::stat(target.c_str(), &st) == 0;
  if (exists && S_ISDIR(st.st_mode)) return sys_error(EISDIR);
  // Devices and FIFOs are written to, never replaced by a regular file.
  if (exists && !S_ISREG(st.st_mode)) return write_in_place(target, source, written);

  int existing = -1;
  if (exists) {
    // Refuse what writing in place would refuse (a read-only file, an
    // immutable one, a running program), with the same error.
    existing = ::open(target.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (existing < 0) return sys_error(errno);
    struct stat fst {};
    const bool examined = ::fstat(existing, &fst) == 0;
    if (!examined || !S_ISREG(fst.st_mode)) {
      ::close(existing);
      return write_in_place(target, source, written);
    }
    // A file with more than one name is written in place, so that every
    // name keeps seeing the same content.
    if (fst.st_nlink > 1) {
      ::close(existing);
      return write_kept(target, source, records, written);
    }
    st = fst;
  }

  const std::string folder = folder_of(target);
  const struct stat* kept = exists ? &st : nullptr;
  std::optional<Attempt> attempt = replace_through_unnamed(target, folder, existing, kept, source, written);
  if (!attempt) {
    SaveName temp(target);
    attempt = replace_through_named(target, folder, existing, kept, source, temp, written);
  }
  if (existing >= 0) ::close(existing);
  switch (attempt->outcome) {
    case Outcome::Done:
      remove_leftover_saves(target);
      return {};
    case Outcome::Failed: return attempt->error;
    case Outcome::InPlace: {
      // A file that is not there yet has nothing to lose: creating it
      // directly answers the system's own reason when that fails too.
      if (!exists) return write_in_place(target, source, written);
      if (attempt->content_fd < 0) return write_kept(target, source, records, written);
      FileSource copy(attempt->content_fd);
      std::string error = write_kept(target, copy, records, written);
      ::close(attempt->content_fd);
      return error;
    }
  }
  return {};
}

}  // namespace tq::files::detail
