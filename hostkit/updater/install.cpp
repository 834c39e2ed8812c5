#include "install.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "held_temporaries.h"
#include "machine_executable.h"
#include "unpack.h"

namespace hostkit::updater {

namespace {

std::string folder_of(const std::string& path) {
  auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string name_of(const std::string& path) {
  auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

void sync_folder(const std::string& folder) {
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// The prefix of the staging folders of `executable`, before "XXXXXX".
std::string staging_prefix(const std::string& executable) { return "." + name_of(executable) + ".update-"; }

// The folder the package is unpacked into, beside the executable so that
// the final rename stays on one file system and is atomic. Locked while the
// installation runs, so that another instance starting meanwhile leaves it
// alone; removed when the installation ends, whatever happened.
class StagingFolder {
 public:
  StagingFolder() = default;
  StagingFolder(const StagingFolder&) = delete;
  StagingFolder& operator=(const StagingFolder&) = delete;
  ~StagingFolder() {
    if (!path_.empty()) {
      std::error_code ec;
      std::filesystem::remove_all(path_, ec);
    }
    if (fd_ >= 0) ::close(fd_);
  }

  // Answers 0, or the errno value that says why no folder could be made.
  int create(const std::string& executable) {
    std::string templ = folder_of(executable) + "/" + staging_prefix(executable) + "XXXXXX";
    // A starting instance may take a new folder for a stale one in the moment
    // before it is locked and remove it; another one is then made.
    for (int attempt = 0; attempt < 5; ++attempt) {
      std::string path = templ;
      if (!::mkdtemp(path.data())) return errno;
      int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (fd >= 0 && hold_new_temporary(fd, path)) {
        path_ = std::move(path);
        fd_ = fd;
        return 0;
      }
      if (fd >= 0) ::close(fd);
    }
    return EAGAIN;
  }

  const std::string& path() const { return path_; }

 private:
  std::string path_;
  int fd_ = -1;  // open and locked while the folder is held
};

std::string folder_refused(const std::string& folder) {
  return "The update cannot be installed: the application is installed in " + folder +
         ", a folder this user cannot change (an installation for all users is updated by its administrator).";
}

}  // namespace

std::string check_install_folder(const std::string& executable) {
  std::string folder = folder_of(executable);
  if (::access(folder.c_str(), W_OK) == 0) return "";
  return folder_refused(folder);
}

std::string install_package(const std::string& package_path, const std::string& executable,
                            std::uint64_t max_size) {
  if (auto e = check_install_folder(executable); !e.empty()) return e;
  struct stat old_st;
  if (::stat(executable.c_str(), &old_st) != 0) return "cannot find the installed application at " + executable;

  std::string folder = folder_of(executable);
  std::string name = name_of(executable);
  StagingFolder staging;
  if (int error = staging.create(executable); error != 0) {
    if (error == EACCES || error == EPERM || error == EROFS) return folder_refused(folder);
    return std::string("cannot prepare the update in ") + folder + ": " + std::strerror(error);
  }

  if (auto e = unpack_archive(package_path, staging.path(), max_size); !e.empty()) return e;

  std::string staged = staging.path() + "/" + name;
  struct stat new_st;
  if (::lstat(staged.c_str(), &new_st) != 0) return "the update package holds no file named " + name;
  if (!S_ISREG(new_st.st_mode)) return "the update package's " + name + " is not a plain file";

  int fd = ::open(staged.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return std::string("cannot open the new ") + name + ": " + std::strerror(errno);
  // Anything else in the executable's place would leave an installation
  // that no longer starts.
  if (auto e = check_machine_executable(fd, name); !e.empty()) {
    ::close(fd);
    return e;
  }
  // The new executable takes the old one's permissions, and its owner where
  // this user may set it.
  bool ok = ::fchmod(fd, old_st.st_mode & 07777) == 0;
  if (ok && (new_st.st_uid != old_st.st_uid || new_st.st_gid != old_st.st_gid)) {
    if (::fchown(fd, old_st.st_uid, old_st.st_gid) != 0 && errno != EPERM) ok = false;
    // Changing the owner clears set-id bits; set them again.
    if (ok) ok = ::fchmod(fd, old_st.st_mode & 07777) == 0;
  }
  if (ok) ok = ::fsync(fd) == 0;
  int saved = errno;
  ::close(fd);
  if (!ok) return std::string("cannot prepare the new ") + name + ": " + std::strerror(saved);

  if (::rename(staged.c_str(), executable.c_str()) != 0)
    return std::string("cannot replace ") + executable + ": " + std::strerror(errno);
  sync_folder(folder);
  return "";
}

void remove_stale_staging(const std::string& executable) {
  remove_stale_temporaries(folder_of(executable), staging_prefix(executable), S_IFDIR);
}

}  // namespace hostkit::updater
