#include "downloads.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <utility>

namespace hostkit::updater {

namespace {

constexpr char kPrefix[] = "hostkit-update-";
constexpr std::size_t kRandomLength = 6;  // what mkstemp puts in place of "XXXXXX"

std::string temporary_folder() {
  std::error_code ec;
  std::string folder = std::filesystem::temp_directory_path(ec).string();
  return ec ? "/tmp" : folder;
}

bool is_download_name(const char* name) {
  const std::size_t prefix = std::strlen(kPrefix);
  if (std::strncmp(name, kPrefix, prefix) != 0 || std::strlen(name) != prefix + kRandomLength) return false;
  for (const char* c = name + prefix; *c; ++c) {
    bool alnum = (*c >= '0' && *c <= '9') || (*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z');
    if (!alnum) return false;
  }
  return true;
}

bool same_file(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

}  // namespace

DownloadFile::DownloadFile(DownloadFile&& other) noexcept
    : path_(std::exchange(other.path_, {})), fd_(std::exchange(other.fd_, -1)) {}

DownloadFile& DownloadFile::operator=(DownloadFile&& other) noexcept {
  if (this != &other) {
    remove();
    path_ = std::exchange(other.path_, {});
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

DownloadFile::~DownloadFile() { remove(); }

void DownloadFile::remove() {
  // Removed while still locked, so no one else removes it in between.
  if (!path_.empty()) ::unlink(path_.c_str());
  if (fd_ >= 0) ::close(fd_);
  path_.clear();
  fd_ = -1;
}

std::string DownloadFile::create(DownloadFile* file) {
  std::string folder = temporary_folder();
  // Another instance starting up may take a new file for a stale one in the
  // moment before it is locked and remove it; the name then no longer leads
  // to this file, and another one is made.
  for (int attempt = 0; attempt < 5; ++attempt) {
    std::string path = folder + "/" + kPrefix + std::string(kRandomLength, 'X');
    int fd = ::mkostemp(path.data(), O_CLOEXEC);
    if (fd < 0) return "cannot create a temporary file for the download in " + folder + ": " + std::strerror(errno);
    // A file system without locks still downloads; its files are then never
    // taken for stale ones either.
    bool taken = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    struct stat held{}, named{};
    if (!taken && ::fstat(fd, &held) == 0 && ::stat(path.c_str(), &named) == 0 && same_file(held, named)) {
      DownloadFile made;
      made.path_ = std::move(path);
      made.fd_ = fd;
      *file = std::move(made);
      return "";
    }
    ::close(fd);
  }
  return "cannot create a temporary file for the download in " + folder;
}

void remove_stale_downloads() {
  int dir = ::open(temporary_folder().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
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
    if (!is_download_name(name) || ::fstatat(dir, name, &named, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(named.st_mode) || named.st_uid != me)
      continue;
    int fd = ::openat(dir, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    // A download that its process still holds stays locked; the name must
    // still lead to the file that was locked.
    struct stat held{};
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &held) == 0 &&
        ::fstatat(dir, name, &named, AT_SYMLINK_NOFOLLOW) == 0 && same_file(held, named))
      ::unlinkat(dir, name, 0);
    ::close(fd);
  }
  ::closedir(listing);
}

}  // namespace hostkit::updater
