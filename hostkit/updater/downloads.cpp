#include "downloads.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <utility>

#include "held_temporaries.h"

namespace hostkit::updater {

namespace {

constexpr char kPrefix[] = "hostkit-update-";

std::string temporary_folder() {
  std::error_code ec;
  std::string folder = std::filesystem::temp_directory_path(ec).string();
  return ec ? "/tmp" : folder;
}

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
    std::string path = folder + "/" + kPrefix + "XXXXXX";
    int fd = ::mkostemp(path.data(), O_CLOEXEC);
    if (fd < 0) return "cannot create a temporary file for the download in " + folder + ": " + std::strerror(errno);
    if (hold_new_temporary(fd, path)) {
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

void remove_stale_downloads() { remove_stale_temporaries(temporary_folder(), kPrefix, S_IFREG); }

}  // namespace hostkit::updater
