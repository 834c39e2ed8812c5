#include "unpack.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

namespace hostkit::updater {

namespace {

struct ReadDeleter {
  void operator()(archive* a) const { archive_read_free(a); }
};

class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  Fd(Fd&& o) noexcept : fd_(o.fd_) { o.fd_ = -1; }
  Fd& operator=(Fd&& o) noexcept {
    if (this != &o) {
      reset();
      fd_ = o.fd_;
      o.fd_ = -1;
    }
    return *this;
  }
  ~Fd() { reset(); }
  int get() const { return fd_; }
  void reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

// The components of a relative path inside the package, or nothing when
// the path is absolute or climbs out with "..". "." components are dropped.
std::optional<std::vector<std::string>> components(const std::string& path) {
  if (path.empty() || path[0] == '/') return std::nullopt;
  std::vector<std::string> parts;
  std::string::size_type start = 0;
  while (start <= path.size()) {
    auto at = path.find('/', start);
    std::string part = path.substr(start, at == std::string::npos ? std::string::npos : at - start);
    if (part == "..") return std::nullopt;
    if (!part.empty() && part != ".") parts.push_back(part);
    if (at == std::string::npos) break;
    start = at + 1;
  }
  return parts;
}

// Whether a symbolic link at `entry` (components) pointing to `target` stays
// inside the folder. Every folder on the way is a real folder (entries are
// never written through links), so resolving the text is enough.
bool link_stays_inside(const std::vector<std::string>& entry, const std::string& target) {
  if (target.empty() || target[0] == '/') return false;
  std::vector<std::string> at(entry.begin(), entry.end() - 1);
  std::string::size_type start = 0;
  while (start <= target.size()) {
    auto slash = target.find('/', start);
    std::string part = target.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    if (part == "..") {
      if (at.empty()) return false;
      at.pop_back();
    } else if (!part.empty() && part != ".") {
      at.push_back(part);
    }
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  return true;
}

std::string errno_text(const std::string& what) { return what + ": " + std::strerror(errno); }

// Opens the folder that holds the last component, creating missing folders,
// without following a link at any step.
std::string open_parent(int root, const std::vector<std::string>& parts, Fd* out) {
  Fd dir(::dup(root));
  if (dir.get() < 0) return errno_text("cannot open the unpack folder");
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    if (::mkdirat(dir.get(), parts[i].c_str(), 0755) != 0 && errno != EEXIST)
      return errno_text("cannot create the folder " + parts[i]);
    Fd next(::openat(dir.get(), parts[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (next.get() < 0) return "the update package writes through " + parts[i] + ", which is not a folder";
    dir = std::move(next);
  }
  *out = std::move(dir);
  return "";
}

// What the files unpacked so far may still add up to.
struct Budget {
  std::uint64_t max_size;
  std::uint64_t left;
};

std::string too_large(const Budget& budget) {
  return "the update package unpacks to over " + size_text(budget.max_size) + ", the largest an update may be";
}

// Writes the entry's data into `fd`, a file of `declared` bytes; its size,
// holes included, is taken from the budget.
std::string write_data(archive* a, int fd, std::uint64_t declared, Budget* budget) {
  const void* block = nullptr;
  size_t size = 0;
  la_int64_t offset = 0;
  la_int64_t written = 0;
  while (true) {
    int rc = archive_read_data_block(a, &block, &size, &offset);
    if (rc == ARCHIVE_EOF) break;
    if (rc != ARCHIVE_OK) return std::string("the update package is damaged: ") + archive_error_string(a);
    if (offset < 0 || static_cast<std::uint64_t>(offset) > budget->left ||
        size > budget->left - static_cast<std::uint64_t>(offset))
      return too_large(*budget);
    if (offset != written && ::lseek(fd, offset, SEEK_SET) < 0) return errno_text("cannot write the update");
    const char* p = static_cast<const char*>(block);
    size_t left = size;
    while (left > 0) {
      ssize_t n = ::write(fd, p, left);
      if (n < 0) {
        if (errno == EINTR) continue;
        return errno_text("cannot write the update");
      }
      p += n;
      left -= static_cast<size_t>(n);
    }
    written = offset + static_cast<la_int64_t>(size);
  }
  // A sparse file's final hole has no data block: the size comes from the
  // header, which was held against the budget before the file was made.
  const std::uint64_t end = std::max(static_cast<std::uint64_t>(written), declared);
  if (::ftruncate(fd, static_cast<off_t>(end)) != 0) return errno_text("cannot write the update");
  budget->left -= end;
  return "";
}

std::string unpack_entry(archive* a, archive_entry* entry, int root, Budget* budget) {
  const char* raw = archive_entry_pathname(entry);
  std::string path = raw ? raw : "";
  auto parts = components(path);
  if (!parts) return "the update package holds a path outside its folder: " + path;
  if (parts->empty()) return "";  // the package's own folder, "./"
  Fd parent;
  if (auto e = open_parent(root, *parts, &parent); !e.empty()) return e;
  const std::string& name = parts->back();

  if (const char* hard = archive_entry_hardlink(entry)) {
    auto target = components(hard);
    if (!target || target->empty()) return "the update package links outside its folder: " + path + " -> " + hard;
    Fd target_parent;
    if (auto e = open_parent(root, *target, &target_parent); !e.empty()) return e;
    if (::linkat(target_parent.get(), target->back().c_str(), parent.get(), name.c_str(), 0) != 0)
      return errno_text("cannot unpack " + path);
    return "";
  }
  switch (archive_entry_filetype(entry)) {
    case AE_IFDIR:
      if (::mkdirat(parent.get(), name.c_str(), 0755) != 0 && errno != EEXIST)
        return errno_text("cannot create the folder " + path);
      return "";
    case AE_IFLNK: {
      const char* target = archive_entry_symlink(entry);
      if (!target || !link_stays_inside(*parts, target))
        return "the update package links outside its folder: " + path + " -> " + (target ? target : "");
      if (::symlinkat(target, parent.get(), name.c_str()) != 0) return errno_text("cannot unpack " + path);
      return "";
    }
    case AE_IFREG: {
      // An announced size over what is left fails before anything is written.
      const std::uint64_t declared = archive_entry_size_is_set(entry) && archive_entry_size(entry) > 0
                                         ? static_cast<std::uint64_t>(archive_entry_size(entry))
                                         : 0;
      if (declared > budget->left) return too_large(*budget);
      mode_t mode = archive_entry_perm(entry) & 0777;
      Fd fd(::openat(parent.get(), name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
      if (fd.get() < 0) return errno_text("cannot unpack " + path);
      return write_data(a, fd.get(), declared, budget);
    }
    default:
      return "the update package holds " + path + ", which is neither a file, a folder nor a link";
  }
}

}  // namespace

std::string unpack_archive(const std::string& archive_path, const std::string& folder, std::uint64_t max_size) {
  std::unique_ptr<archive, ReadDeleter> a(archive_read_new());
  if (!a) return "the archive library could not start";
  archive_read_support_filter_gzip(a.get());
  archive_read_support_format_tar(a.get());
  if (archive_read_open_filename(a.get(), archive_path.c_str(), 1 << 16) != ARCHIVE_OK)
    return std::string("the update package cannot be read: ") + archive_error_string(a.get());
  Fd root(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (root.get() < 0) return errno_text("cannot open " + folder);
  archive_entry* entry = nullptr;
  Budget budget{max_size, max_size};
  while (true) {
    int rc = archive_read_next_header(a.get(), &entry);
    if (rc == ARCHIVE_EOF) return "";
    if (rc != ARCHIVE_OK && rc != ARCHIVE_WARN)
      return std::string("the update package is damaged: ") + archive_error_string(a.get());
    if (auto e = unpack_entry(a.get(), entry, root.get(), &budget); !e.empty()) return e;
  }
}

}  // namespace hostkit::updater
