#include "save_names.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <random>
#include <set>
#include <vector>

#include "file_paths.h"

namespace tq::files::detail {
namespace {

constexpr std::size_t kKeptBytes = 200;  // of the document's name
constexpr std::size_t kRandomChars = 12;
constexpr char kAlphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";  // one case: file systems that ignore it
constexpr char kEnd[] = ".tq-save";

// The names that saves of this process are using. A lock on a file does not
// keep a second open of it in this process away on every file system (over
// NFS it is a record lock, which a process never conflicts with), so the
// leftover removal asks here first, under the same mutex as it removes.
std::mutex g_names_lock;
std::set<std::string> g_names_in_use;

std::string cut_name(const std::string& name) {
  if (name.size() <= kKeptBytes) return name;
  std::size_t cut = kKeptBytes;
  // Never inside a UTF-8 sequence.
  for (int back = 0; back < 3 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80; ++back) --cut;
  return name.substr(0, cut);
}

std::string draw_random_part() {
  unsigned char bytes[kRandomChars];
  std::size_t got = 0;
  while (got < sizeof bytes) {
    const ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  if (got < sizeof bytes) {
    std::random_device device;
    for (auto& b : bytes) b = static_cast<unsigned char>(device());
  }
  std::string out;
  for (const unsigned char b : bytes) out += kAlphabet[b % (sizeof kAlphabet - 1)];
  return out;
}

RandomPart g_random_part = draw_random_part;

// Whether `name` is "<head><random part><end>".
bool is_save_name(const std::string& name, const std::string& head) {
  const std::size_t end = sizeof kEnd - 1;
  if (name.size() != head.size() + kRandomChars + end) return false;
  if (name.compare(0, head.size(), head) != 0 || name.compare(name.size() - end, end, kEnd) != 0) return false;
  for (std::size_t i = head.size(); i < head.size() + kRandomChars; ++i) {
    const char c = name[i];
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
  }
  return true;
}

}  // namespace

SaveName::SaveName(const std::string& target)
    : folder_(folder_of(target)), head_("." + cut_name(name_of(target)) + ".") {
  redraw();
}

SaveName::~SaveName() {
  const std::lock_guard<std::mutex> hold(g_names_lock);
  g_names_in_use.erase(name_);
}

void SaveName::redraw() {
  const std::lock_guard<std::mutex> hold(g_names_lock);
  if (!name_.empty()) g_names_in_use.erase(name_);
  do name_ = head_ + g_random_part() + kEnd;
  while (!g_names_in_use.insert(name_).second);
  path_ = join(folder_, name_);
}

RandomPart replace_random_part(RandomPart draw) {
  const std::lock_guard<std::mutex> hold(g_names_lock);
  const RandomPart before = g_random_part;
  g_random_part = draw ? draw : draw_random_part;
  return before;
}

bool names_file(const std::string& path, int fd) {
  struct stat held {}, named {};
  return ::fstat(fd, &held) == 0 && ::lstat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
         held.st_ino == named.st_ino;
}

void remove_leftover_saves(const std::string& target) {
  const std::string folder = folder_of(target);
  const std::string head = "." + cut_name(name_of(target)) + ".";
  std::vector<std::string> found;
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return;
  while (const dirent* entry = ::readdir(dir)) {
    if (is_save_name(entry->d_name, head)) found.emplace_back(entry->d_name);
  }
  ::closedir(dir);

  for (const std::string& name : found) {
    const std::lock_guard<std::mutex> hold(g_names_lock);
    if (g_names_in_use.count(name) != 0) continue;
    const std::string path = join(folder, name);
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) continue;
    struct stat st {};
    // A save under way holds its file; only a regular file of this user's
    // that nobody holds, and still under this name, is a leftover. Another
    // user's save may be under way on another machine, where this one's lock
    // is not seen (a network share), and its file is never this user's to
    // remove, shared folder or not.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
        ::flock(fd, LOCK_EX | LOCK_NB) == 0 && names_file(path, fd))
      ::unlink(path.c_str());
    ::close(fd);
  }
}

}  // namespace tq::files::detail
