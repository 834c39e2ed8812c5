/*
 * Splits paths at their last slash, follows symbolic links one hop at a time, and flushes a
 * folder's entries through fsync on its descriptor. resolve_links uses folder_of and join to
 * resolve a relative link target against the folder that holds the link.
 */
#include "file_paths.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tq::files::detail {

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

std::string join(const std::string& folder, const std::string& name) {
  // join("/", "a") gives "/a" rather than "//a".
  return (folder == "/" ? std::string("/") : folder + "/") + name;
}

bool resolve_links(std::string& path, std::string& error) {
  for (int hops = 0;; ++hops) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return true;
    // After 40 links have been followed, the next one fails with ELOOP.
    if (hops >= 40) {
      error = std::strerror(ELOOP);
      return false;
    }
    // One byte more than the reported length: a readlink that fills the buffer may have truncated,
    // so it doubles and retries.
    std::string link(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 256) + 1, '\0');
    for (;;) {
      const ssize_t n = ::readlink(path.c_str(), link.data(), link.size());
      if (n < 0) {
        error = std::strerror(errno);
        return false;
      }
      if (static_cast<std::size_t>(n) < link.size()) {
        link.resize(static_cast<std::size_t>(n));
        break;
      }
      link.resize(link.size() * 2);
    }
    path = !link.empty() && link[0] == '/' ? link : join(folder_of(path), link);
  }
}

void sync_folder(const std::string& folder) {
  // Failures to open or sync are not reported.
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace tq::files::detail
