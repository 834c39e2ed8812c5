/*
 * Prepares the test helpers declared in test_support.h and points XDG_DATA_HOME at a scratch
 * folder for the whole test run. Scoped helpers set something up in their constructor and undo it
 * in their destructor. Child processes are started with fork. run_in_child wraps start_child and
 * wait_for_child and carries the child's answer back through a pipe. hide_proc changes the mount
 * namespace of the calling process, so it is called inside such a child, never in the test process
 * itself.
 */
#include "test_support.h"

#include <sched.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <future>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

namespace tq::files::testing {
namespace {

// The data folder of every test in a scratch folder of its own: saves written
// in place keep records there, which must not reach the user's own.
class ScratchDataFolder : public ::testing::Environment {
 public:
  // The folder is made once, before the first test, and setenv's last argument 1 overwrites any
  // XDG_DATA_HOME the runner already had.
  void SetUp() override {
    folder_ = std::make_unique<TempDir>();
    ::setenv("XDG_DATA_HOME", folder_->path().c_str(), 1);
  }
  void TearDown() override { folder_.reset(); }

 private:
  std::unique_ptr<TempDir> folder_;
};

// googletest takes ownership of the environment. Registering it while static objects are
// initialised, through this constant that nothing reads, makes it apply without any code in main.
[[maybe_unused]] ::testing::Environment* const g_scratch = ::testing::AddGlobalTestEnvironment(new ScratchDataFolder);

}  // namespace

ScopedEnv::ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
  // The old value is copied into old_ before setenv or unsetenv can change what getenv's pointer
  // points to. When the variable is absent, old_ stays empty and the destructor unsets it.
  if (const char* old = ::getenv(name)) old_ = old;
  if (value) ::setenv(name, value->c_str(), 1);
  else ::unsetenv(name);
}

ScopedEnv::~ScopedEnv() {
  if (old_) ::setenv(name_.c_str(), old_->c_str(), 1);
  else ::unsetenv(name_.c_str());
}

bool finishes_within(std::chrono::milliseconds time, std::function<void()> body) {
  // The promise is shared with the thread, so it outlives this call. After a timeout the detached
  // thread keeps running body and still has a promise to set when it ends.
  auto done = std::make_shared<std::promise<void>>();
  auto future = done->get_future();
  std::thread([done, body = std::move(body)] {
    body();
    done->set_value();
  }).detach();
  return future.wait_for(time) == std::future_status::ready;
}

}  // namespace tq::files::testing

namespace tq::files::testing {

WithoutPermissionOverride::WithoutPermissionOverride() {
  header_.version = _LINUX_CAPABILITY_VERSION_3;
  header_.pid = 0;
  // pid 0 names the calling thread. If capget fails, active_ stays false and the destructor
  // restores nothing.
  if (::syscall(SYS_capget, &header_, saved_) != 0) return;
  __user_cap_data_struct reduced[2] = {saved_[0], saved_[1]};
  // All three capabilities are numbered below 32, so their bits sit in the first of the two 32-bit
  // words.
  for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER}) reduced[0].effective &= ~(1u << cap);
  // Only the effective set is lowered. The permitted set still holds them, which is what lets the
  // destructor raise them again from saved_.
  active_ = ::syscall(SYS_capset, &header_, reduced) == 0;
}

WithoutPermissionOverride::~WithoutPermissionOverride() {
  if (active_) ::syscall(SYS_capset, &header_, saved_);
}

int start_child(std::function<void()> body) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    body();
    ::_exit(0);
  }
  // In the parent this is the child's id, or -1 when fork failed.
  return pid;
}

int wait_for_child(int pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

std::string run_in_child(std::function<std::string()> body) {
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) return "no pipe";
  const int pid = start_child([&] {
    ::close(pipe_fds[0]);
    // The pipe's write end closes when the child calls _exit.
    const std::string said = body();
    for (std::size_t at = 0; at < said.size();) {
      const ssize_t n = ::write(pipe_fds[1], said.data() + at, said.size() - at);
      if (n <= 0) break;
      at += static_cast<std::size_t>(n);
    }
  });
  ::close(pipe_fds[1]);
  std::string said;
  char buffer[4096];
  // read answers 0 only once every write end is closed. That is why the parent closes its own copy
  // first; otherwise this loop would never end.
  for (ssize_t n; (n = ::read(pipe_fds[0], buffer, sizeof buffer)) != 0;) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    said.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(pipe_fds[0]);
  // The parent waits only after reading everything, so a child writing more than the pipe holds is
  // never left blocked.
  const int status = wait_for_child(pid);
  // For example, a child killed by SIGKILL yields its text followed by "(the child died of signal
  // 9)".
  if (WIFSIGNALED(status)) return said + "(the child died of signal " + std::to_string(WTERMSIG(status)) + ")";
  return said;
}

}  // namespace tq::files::testing

namespace tq::files::testing {

std::string hide_proc() {
  if (::unshare(CLONE_NEWNS) != 0) return std::string("no mount namespace: ") + std::strerror(errno);
  // Marking every mount private keeps the mount over /proc from reaching the namespace the test
  // process still uses.
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
    return std::string("private mounts: ") + std::strerror(errno);
  if (::mount("tmpfs", "/proc", "tmpfs", 0, "size=4k") != 0) return std::string("tmpfs: ") + std::strerror(errno);
  return {};
}

}  // namespace tq::files::testing
