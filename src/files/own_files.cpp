#include "own_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <random>

#include "file_io.h"
#include "file_paths.h"

namespace tq::files {
namespace {

// An open folder, closed at the end of its scope.
struct Folder {
  int fd = -1;
  ~Folder() {
    if (fd >= 0) ::close(fd);
  }
};

// Opens the folder that holds the entry at `path` without following a link in
// its place: the folder above it is reached as the path says, the last
// folder itself must be a real folder. `make` creates it first when missing.
// Answers 0, or the error number.
int open_own_folder(const std::string& path, bool make, Folder& out, std::string& name) {
  if (path.empty() || path.back() == '/' || path.find('\0') != std::string::npos) return EINVAL;
  name = detail::name_of(path);
  if (name.empty() || name == "." || name == "..") return EINVAL;
  const std::string folder = detail::folder_of(path);
  if (folder == "/") {
    out.fd = ::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    return out.fd < 0 ? errno : 0;
  }
  const std::string above = detail::folder_of(folder);
  const std::string own = detail::name_of(folder);
  if (own.empty() || own == "." || own == "..") return EINVAL;
  Folder parent;
  parent.fd = ::open(above.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (parent.fd < 0) return errno;
  if (make && ::mkdirat(parent.fd, own.c_str(), 0777) != 0 && errno != EEXIST) return errno;
  // A link or a file in the folder's place fails here (ELOOP, ENOTDIR).
  out.fd = ::openat(parent.fd, own.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  return out.fd < 0 ? errno : 0;
}

// A temporary name beside `name`, hidden and without its extension, so that
// readers of the folder do not take it for one of the files themselves.
std::string temporary_name(const std::string& name) {
  static thread_local std::mt19937_64 draw{std::random_device{}()};
  static const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::string out = "." + name + ".tmp-";
  for (int i = 0; i < 10; ++i) out += digits[draw() % 36];
  return out;
}

}  // namespace

Result<json> write_own_file(const std::string& path, const Bytes& contents) {
  Folder folder;
  std::string name;
  if (const int err = open_own_folder(path, true, folder, name); err != 0)
    return Result<json>::failure(detail::sys_error(err));
  std::string temp;
  int fd = -1;
  for (int draw = 0; draw < 10 && fd < 0; ++draw) {
    temp = temporary_name(name);
    fd = ::openat(folder.fd, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) return Result<json>::failure(detail::sys_error(errno));
  int err = detail::write_all(fd, contents.data(), contents.size());
  if (::close(fd) != 0 && err == 0 && errno != EINTR) err = errno;
  if (err == 0 && ::renameat(folder.fd, temp.c_str(), folder.fd, name.c_str()) != 0) err = errno;
  if (err != 0) {
    ::unlinkat(folder.fd, temp.c_str(), 0);
    return Result<json>::failure(detail::sys_error(err));
  }
  return Result<json>::success(nullptr);
}

json remove_own_file(const std::string& path) {
  Folder folder;
  std::string name;
  if (open_own_folder(path, false, folder, name) == 0) (void)::unlinkat(folder.fd, name.c_str(), 0);
  return nullptr;
}

}  // namespace tq::files
