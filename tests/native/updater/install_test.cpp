#include "updater/install.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support.h"

namespace hostkit::updater {
namespace {

using namespace testing;

const char* kOld = "#!/bin/sh\necho old\n";
const char* kNew = "#!/bin/sh\necho new\n";

struct Installed {
  TempDir dir;
  std::string app = dir / "app";
  std::string exe = dir / "app/TQ-Orvane";
  explicit Installed(mode_t mode = 0750) {
    fs::create_directory(app);
    fs::permissions(app, fs::perms(0755));
    write_all(exe, kOld);
    chmod(exe.c_str(), mode);
  }
  mode_t mode() const {
    struct stat st{};
    stat(exe.c_str(), &st);
    return st.st_mode & 07777;
  }
};

TEST(Install, ReplacesTheExecutableKeepingItsPermissions) {
  for (mode_t mode : {0750, 0755, 0700}) {
    Installed inst(mode);
    write_tar_gz(inst.dir / "p.tar.gz", {file("TQ-Orvane", kNew, 0600), file("notes.txt", "n")});
    struct stat before{};
    stat(inst.exe.c_str(), &before);
    ASSERT_EQ(install_package(inst.dir / "p.tar.gz", inst.exe), "");
    EXPECT_EQ(read_all(inst.exe), kNew);
    EXPECT_EQ(inst.mode(), mode);
    struct stat after{};
    stat(inst.exe.c_str(), &after);
    EXPECT_NE(after.st_ino, before.st_ino) << "replaced by a rename, not rewritten in place";
    // The staging folder is gone.
    EXPECT_EQ(list_names(inst.app), std::vector<std::string>{"TQ-Orvane"});
  }
}

TEST(Install, PackagesWithoutAUsableExecutableChangeNothing) {
  struct Case {
    const char* name;
    std::vector<Entry> entries;
    const char* error_part;
  } cases[] = {
      {"no executable", {file("other-program", kNew)}, "no file named TQ-Orvane"},
      {"executable in a subfolder only", {file("bin/TQ-Orvane", kNew)}, "no file named TQ-Orvane"},
      {"executable is a link", {file("real", kNew), symlink("TQ-Orvane", "real")}, "not a plain file"},
      {"executable is a folder", {folder("TQ-Orvane/")}, "not a plain file"},
      {"escaping entry beside a good executable",
       {file("TQ-Orvane", kNew), file("../TQ-Orvane", "evil")},
       "outside its folder"},
  };
  for (const auto& c : cases) {
    Installed inst;
    write_tar_gz(inst.dir / "p.tar.gz", c.entries);
    std::string error = install_package(inst.dir / "p.tar.gz", inst.exe);
    EXPECT_NE(error.find(c.error_part), std::string::npos) << c.name << ": " << error;
    EXPECT_EQ(read_all(inst.exe), kOld) << c.name;
    EXPECT_EQ(inst.mode(), 0750u) << c.name;
    EXPECT_EQ(list_names(inst.app), std::vector<std::string>{"TQ-Orvane"}) << c.name;
    EXPECT_EQ(list_names(inst.dir.path()), (std::vector<std::string>{"app", "p.tar.gz"})) << c.name;
  }
}

// Runs `body` as a user who does not own the installation: as root, in a
// child process that has become "nobody"; otherwise in this process after
// taking away the write permission of the folder.
std::string as_other_user(Installed& inst, const std::function<std::string()>& body) {
  if (geteuid() != 0) {
    fs::permissions(inst.app, fs::perms(0555));
    return body();
  }
  int fds[2];
  if (pipe(fds) != 0) return "pipe failed";
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
    std::string text = body();
    if (write(fds[1], text.data(), text.size()) < 0) _exit(3);
    _exit(0);
  }
  close(fds[1]);
  std::string text;
  char buf[512];
  ssize_t n;
  while ((n = read(fds[0], buf, sizeof buf)) > 0) text.append(buf, n);
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "child failed";
  return text;
}

TEST(Install, AFolderTheUserCannotWriteFailsWithATextThatSaysSo) {
  Installed inst(0755);
  write_tar_gz(inst.dir / "p.tar.gz", {file("TQ-Orvane", kNew)});
  chmod((inst.dir / "p.tar.gz").c_str(), 0644);
  std::string check = as_other_user(inst, [&] { return check_install_folder(inst.exe); });
  std::string error = as_other_user(inst, [&] { return install_package(inst.dir / "p.tar.gz", inst.exe); });
  for (const auto& text : {check, error}) {
    EXPECT_NE(text.find("installed in " + inst.app), std::string::npos) << text;
    EXPECT_NE(text.find("cannot change"), std::string::npos) << text;
  }
  fs::permissions(inst.app, fs::perms(0755));
  EXPECT_EQ(read_all(inst.exe), kOld);
  EXPECT_EQ(list_names(inst.app), std::vector<std::string>{"TQ-Orvane"});
  // The owner of the folder may install.
  EXPECT_EQ(check_install_folder(inst.exe), "");
}

}  // namespace
}  // namespace hostkit::updater
