// Kills the process with SIGKILL part-way through writing one chosen file, as
// a kill -9 from outside would, but at an exact byte. Built into a test
// program, or preloaded into one (LD_PRELOAD), it stands in front of write
// and pwrite:
//
//   TQ_KILL_FILE   the file (any of its names) whose writes are counted
//   TQ_KILL_AFTER  how many bytes may reach it; the write that would pass
//                  that count writes up to it and the process is killed
//   TQ_KILL_ARMED  optional: a path that must exist for writes to count
//   TQ_KILL_IN     optional, when preloaded: the name of the program meant;
//                  in that program it takes itself out of the environment,
//                  so that the processes the program starts do not load it
//                  (programs that start the one meant pass it on)
//
// Without TQ_KILL_FILE every call goes straight to the system.
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace {

std::uint64_t g_written = 0;

// How many of `count` bytes written to `fd` may go through before the
// process is killed, or -1 when the write does not count.
long long allowed(int fd, std::size_t count) {
  const char* file = ::getenv("TQ_KILL_FILE");
  const char* after = ::getenv("TQ_KILL_AFTER");
  if (!file || !after) return -1;
  const char* armed = ::getenv("TQ_KILL_ARMED");
  const int saved = errno;
  struct stat target {}, written {};
  const bool counts = ::fstat(fd, &written) == 0 && S_ISREG(written.st_mode) && ::stat(file, &target) == 0 &&
                      target.st_dev == written.st_dev && target.st_ino == written.st_ino &&
                      (!armed || ::access(armed, F_OK) == 0);
  errno = saved;
  if (!counts) return -1;
  const auto limit = static_cast<std::uint64_t>(::strtoull(after, nullptr, 10));
  if (g_written + count <= limit) {
    g_written += count;
    return -1;
  }
  return static_cast<long long>(limit - g_written);
}

[[noreturn]] void die() {
  ::kill(::getpid(), SIGKILL);
  for (;;) ::pause();
}

__attribute__((constructor)) void leave_children_alone() {
  const char* meant = ::getenv("TQ_KILL_IN");
  if (meant && std::strcmp(meant, program_invocation_short_name) == 0) ::unsetenv("LD_PRELOAD");
}

}  // namespace

extern "C" {

ssize_t write(int fd, const void* data, size_t count) {
  const long long part = allowed(fd, count);
  if (part < 0) return ::syscall(SYS_write, fd, data, count);
  if (part > 0) ::syscall(SYS_write, fd, data, static_cast<size_t>(part));
  die();
}

ssize_t pwrite(int fd, const void* data, size_t count, off_t offset) {
  const long long part = allowed(fd, count);
  if (part < 0) return ::syscall(SYS_pwrite64, fd, data, count, offset);
  if (part > 0) ::syscall(SYS_pwrite64, fd, data, static_cast<size_t>(part), offset);
  die();
}

ssize_t pwrite64(int fd, const void* data, size_t count, off_t offset) { return pwrite(fd, data, count, offset); }

}  // extern "C"
