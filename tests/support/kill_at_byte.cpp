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
//
// The variables are read once, as the program starts, and again by
// tq_kill_at_byte_arm (kill_at_byte.h), never inside write: the program may
// set variables of its own on one thread while another writes, and glibc
// frees the environment's previous array when it grows, so a getenv racing
// that setenv reads freed memory.
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "kill_at_byte.h"

namespace {

// The settings as last read from the environment; `file` empty when unset.
struct Settings {
  char file[4096];
  char armed[4096];
  std::uint64_t limit;
};
Settings g_settings{};
std::uint64_t g_written = 0;

void copy_variable(const char* name, char (&to)[4096]) {
  const char* value = ::getenv(name);
  to[0] = '\0';
  if (value && std::strlen(value) < sizeof to) std::strcpy(to, value);
}

// How many of `count` bytes written to `fd` may go through before the
// process is killed, or -1 when the write does not count.
long long allowed(int fd, std::size_t count) {
  const Settings& s = g_settings;
  if (!s.file[0]) return -1;
  const int saved = errno;
  struct stat target {}, written {};
  const bool counts = ::fstat(fd, &written) == 0 && S_ISREG(written.st_mode) && ::stat(s.file, &target) == 0 &&
                      target.st_dev == written.st_dev && target.st_ino == written.st_ino &&
                      (!s.armed[0] || ::access(s.armed, F_OK) == 0);
  errno = saved;
  if (!counts) return -1;
  const std::uint64_t limit = s.limit;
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

__attribute__((constructor)) void start() {
  const char* meant = ::getenv("TQ_KILL_IN");
  if (meant && std::strcmp(meant, program_invocation_short_name) == 0) ::unsetenv("LD_PRELOAD");
  tq_kill_at_byte_arm();
}

}  // namespace

extern "C" {

void tq_kill_at_byte_arm() {
  Settings s{};
  const char* after = ::getenv("TQ_KILL_AFTER");
  copy_variable("TQ_KILL_FILE", s.file);
  copy_variable("TQ_KILL_ARMED", s.armed);
  if (!after) s.file[0] = '\0';
  s.limit = after ? static_cast<std::uint64_t>(::strtoull(after, nullptr, 10)) : 0;
  g_settings = s;
  g_written = 0;
}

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
