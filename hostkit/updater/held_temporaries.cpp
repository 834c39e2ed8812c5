#include "held_temporaries.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace hostkit::updater {

namespace {

constexpr std::size_t kRandomLength = 6;  // what mkstemp and mkdtemp put in place of "XXXXXX"

bool is_temporary_name(const char* name, const std::string& prefix) {
  if (std::strncmp(name, prefix.c_str(), prefix.size()) != 0 || std::strlen(name) != prefix.size() + kRandomLength)
    return false;
  for (const char* c = name + prefix.size(); *c; ++c) {
    bool alnum = (*c >= '0' && *c <= '9') || (*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z');
    if (!alnum) return false;
  }
  return true;
}

bool same_file(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

}  // namespace

bool hold_new_temporary(int fd, const std::string& path) {
  // A file system without locks answers another error than "would block".
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) return false;
  struct stat held{}, named{};
  return ::fstat(fd, &held) == 0 && ::lstat(path.c_str(), &named) == 0 && same_file(held, named);
}

void remove_stale_temporaries(const std::string& folder, const std::string& prefix, mode_t type) {
  int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return;
  DIR* listing = ::fdopendir(dir);
  if (!listing) {
    ::close(dir);
    return;
  }
  const uid_t me = ::geteuid();
  while (const dirent* entry = ::readdir(listing)) {
    const char* name = entry->d_name;
    struct stat named{};
    if (!is_temporary_name(name, prefix) || ::fstatat(dir, name, &named, AT_SYMLINK_NOFOLLOW) != 0 ||
        (named.st_mode & S_IFMT) != type || named.st_uid != me)
      continue;
    int flags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | (type == S_IFDIR ? O_DIRECTORY : 0);
    int fd = ::openat(dir, name, flags);
    if (fd < 0) continue;
    // A temporary that its process still uses stays locked; the name must
    // still lead to the one that was locked. It is removed while locked, so
    // that no one else takes it in between.
    struct stat held{};
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &held) == 0 &&
        ::fstatat(dir, name, &named, AT_SYMLINK_NOFOLLOW) == 0 && same_file(held, named)) {
      if (type == S_IFDIR) {
        // remove_all removes links themselves, never what they point to.
        std::error_code ec;
        std::filesystem::remove_all(std::filesystem::path(folder) / name, ec);
      } else {
        ::unlinkat(dir, name, 0);
      }
    }
    ::close(fd);
  }
  ::closedir(listing);
}

}  // namespace hostkit::updater
