/*
 * Checks the updater's installation of a .tar.gz package over an installed TQ-Orvane executable. A
 * good package's top-level TQ-Orvane must be a plain ELF executable for this machine. It replaces
 * the installed file under a new inode and takes on the installed file's mode. Any rejection
 * leaves the old program, its mode and the app folder untouched. Staging folders named after the
 * executable are kept while an installation holds their lock and removed by remove_stale_staging
 * otherwise. Installations and packages are built in temporary folders with the support helpers.
 */
#include "updater/install.h"

#include <elf.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include <gtest/gtest.h>

#include "support.h"

namespace hostkit::updater {
namespace {

using namespace testing;

// The old and new programs differ in content, so read_all shows which one is installed. The new
// one passes the machine check in the success cases, so it is a program for this machine.
const std::string kOld = machine_program("old");
const std::string kNew = machine_program("new");

struct Installed {
  TempDir dir;
  // Members are initialised in declaration order, so dir exists before app and exe are built from
  // its path.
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
    // The mask keeps the permission bits plus setuid, setgid and sticky, and drops the file-type
    // bits.
    return st.st_mode & 07777;
  }
};

TEST(Install, ReplacesTheExecutableKeepingItsPermissions) {
  for (mode_t mode : {0750, 0755, 0700}) {
    Installed inst(mode);
    // The packaged mode 0600 differs from every installed mode, so a passing check shows that the
    // installed mode wins over the package's mode.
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
    // Nothing is left beside the installation either; only the package itself remains.
    EXPECT_EQ(list_names(inst.dir.path()), (std::vector<std::string>{"app", "p.tar.gz"})) << c.name;
  }
}

// The program for this machine with one byte of its header changed.
std::string with_header_byte(std::size_t at, unsigned char value) {
  std::string program = kNew;
  program[at] = static_cast<char>(value);
  return program;
}

std::string with_header_half(std::size_t at, std::uint16_t value) {
  std::string program = kNew;
  // The two bytes are written in host order. That matches the ELF header because the program being
  // changed was built for this machine.
  std::memcpy(program.data() + at, &value, 2);
  return program;
}

TEST(Install, OnlyAProgramForThisMachineReplacesTheExecutable) {
  std::uint16_t machine = 0;
  // e_type and e_machine sit at the same offsets in 32-bit and 64-bit ELF headers, so Elf64_Ehdr
  // offsets serve either class.
  std::memcpy(&machine, kNew.data() + offsetof(Elf64_Ehdr, e_machine), 2);
  // This always picks a machine other than the real one: AArch64, or x86-64 when this is AArch64.
  const std::uint16_t other_machine = machine == EM_AARCH64 ? EM_X86_64 : EM_AARCH64;
  const unsigned char other_class = kNew[EI_CLASS] == ELFCLASS64 ? ELFCLASS32 : ELFCLASS64;
  const unsigned char other_order = kNew[EI_DATA] == ELFDATA2LSB ? ELFDATA2MSB : ELFDATA2LSB;
  const std::size_t type_at = offsetof(Elf64_Ehdr, e_type), machine_at = offsetof(Elf64_Ehdr, e_machine);
  struct Case {
    const char* name;
    std::string program;
    // With nullptr the program is expected to install. Both the fixed-address (ET_EXEC) and
    // position-independent (ET_DYN) types are accepted.
    const char* error_part;  // none: installed
  } cases[] = {
      {"a shell script", "#!/bin/sh\necho new\n", "is not an ELF executable"},
      {"zeros", std::string(1 << 16, '\0'), "is not an ELF executable"},
      {"an empty file", "", "is not an ELF executable"},
      {"the first bytes of a header", kNew.substr(0, 10), "is not an ELF executable"},
      {"another processor", with_header_half(machine_at, other_machine), "built for another processor"},
      {"another class", with_header_byte(EI_CLASS, other_class), "-bit processors"},
      {"another byte order", with_header_byte(EI_DATA, other_order), "byte order"},
      {"an object file", with_header_half(type_at, ET_REL), "not an executable program (ELF type 1)"},
      {"a core dump", with_header_half(type_at, ET_CORE), "not an executable program (ELF type 4)"},
      {"a fixed-address executable", with_header_half(type_at, ET_EXEC), nullptr},
      {"a position-independent executable", with_header_half(type_at, ET_DYN), nullptr},
  };
  for (const auto& c : cases) {
    Installed inst;
    write_tar_gz(inst.dir / "p.tar.gz", {file("TQ-Orvane", c.program)});
    std::string error = install_package(inst.dir / "p.tar.gz", inst.exe);
    if (!c.error_part) {
      EXPECT_EQ(error, "") << c.name;
      EXPECT_EQ(read_all(inst.exe), c.program) << c.name;
    } else {
      // Every rejection shares this prefix, and error_part then names the reason. For example,
      // ET_REL is ELF type 1, so an object file reports "(ELF type 1)".
      EXPECT_NE(error.find("the update package's TQ-Orvane is not a program for this machine: "), std::string::npos)
          << c.name << ": " << error;
      EXPECT_NE(error.find(c.error_part), std::string::npos) << c.name << ": " << error;
      EXPECT_EQ(read_all(inst.exe), kOld) << c.name;
    }
    EXPECT_EQ(list_names(inst.app), std::vector<std::string>{"TQ-Orvane"}) << c.name;
  }
}

TEST(Install, StagingFoldersThatNoInstallationHoldsGoAtTheNextStart) {
  Installed inst;
  write_all(inst.dir / "outside", "kept");
  struct Case {
    const char* name;
    enum { Folder, File, Link } kind;
    bool removed;
  } cases[] = {
      {".TQ-Orvane.update-Ab3dE9", Case::Folder, true},
      {".TQ-Orvane.update-000000", Case::Folder, true},
      {".TQ-Orvane.update-abc", Case::Folder, false},
      {".TQ-Orvane.update-Ab3dE9x", Case::Folder, false},
      {".TQ-Orvane.update-Ab_dE9", Case::Folder, false},
      {"TQ-Orvane.update-Ab3dE9", Case::Folder, false},
      {".Other.update-Ab3dE9", Case::Folder, false},
      {".TQ-Orvane.update-F1leAA", Case::File, false},
      {".TQ-Orvane.update-L1nkAA", Case::Link, false},
  };
  for (const auto& c : cases) {
    fs::path path = fs::path(inst.app) / c.name;
    switch (c.kind) {
      case Case::Folder:
        // Each folder is filled with nested files and with links leading outside. The checks on
        // "outside" and on the app folder below show that removal deletes the links rather than
        // following them.
        fs::create_directories(path / "share/doc");
        write_all(path / "TQ-Orvane", "part of an update");
        write_all(path / "share/doc/readme", "x");
        fs::create_symlink(inst.dir / "outside", path / "share/outside");
        fs::create_directory_symlink(inst.dir.path(), path / "share/up");
        break;
      case Case::File: write_all(path, "x"); break;
      case Case::Link: fs::create_directory_symlink(inst.dir.path(), path); break;
    }
  }
  // Another user's folder of the same name is not this user's to remove.
  const bool as_root = geteuid() == 0;
  fs::path foreign = fs::path(inst.app) / ".TQ-Orvane.update-0therU";
  if (as_root) {
    fs::create_directory(foreign);
    ASSERT_EQ(chown(foreign.c_str(), 65534, 65534), 0);
  }

  remove_stale_staging(inst.exe);
  for (const auto& c : cases)
    EXPECT_EQ(fs::exists(fs::symlink_status(fs::path(inst.app) / c.name)), !c.removed) << c.name;
  if (as_root) {
    EXPECT_TRUE(fs::exists(foreign));
  }
  EXPECT_EQ(read_all(inst.exe), kOld);
  EXPECT_EQ(read_all(inst.dir / "outside"), "kept") << "removed through a link";
  EXPECT_TRUE(fs::exists(inst.dir / "app"));
}

TEST(Install, TheStagingFolderOfAnInstallationUnderWayIsKept) {
  Installed inst;
  // The package is a pipe that no one writes: the installation stops in the
  // middle, with its staging folder made, until it is killed.
  ASSERT_EQ(mkfifo((inst.dir / "p.tar.gz").c_str(), 0600), 0);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    install_package(inst.dir / "p.tar.gz", inst.exe);
    // _exit keeps the forked copy from going on to run the rest of the test suite.
    _exit(1);  // never returns to the test runner
  }
  auto staging = [&] {
    std::vector<std::string> names = list_names(inst.app);
    std::erase(names, "TQ-Orvane");
    return names;
  };
  // The folder is made, then locked: wait until its installation holds it.
  auto held = [&] {
    std::vector<std::string> names = staging();
    if (names.size() != 1) return false;
    int fd = open((fs::path(inst.app) / names[0]).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    // The lock attempt fails with EWOULDBLOCK only while another holder, here the child, has the
    // folder locked. If the attempt succeeds, closing fd releases it again.
    const bool locked = flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    close(fd);
    return locked;
  };
  // This polls up to 3000 times every 10 ms, which gives the child about 30 seconds.
  for (int i = 0; i < 3000 && !held(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  if (!held()) {
    // The child is killed before failing, so it is not left blocked on the FIFO.
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    FAIL() << "the installation does not hold its staging folder";
  }
  EXPECT_EQ(staging()[0].rfind(".TQ-Orvane.update-", 0), 0u) << staging()[0];

  remove_stale_staging(inst.exe);
  EXPECT_EQ(staging().size(), 1u) << "the folder of an installation under way was removed";

  // A killed process releases its flock, but nothing removes its folder. Only the next clean-up
  // does.
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  EXPECT_EQ(staging().size(), 1u) << "the killed installation leaves its folder";
  remove_stale_staging(inst.exe);
  EXPECT_EQ(staging(), std::vector<std::string>{});
  EXPECT_EQ(read_all(inst.exe), kOld);
}

// Runs `body` as a user who does not own the installation: as root, in a
// child process that has become "nobody"; otherwise in this process after
// taking away the write permission of the folder.
std::string as_other_user(Installed& inst, const std::function<std::string()>& body) {
  if (geteuid() != 0) {
    // Without root, a folder of mode 0555 refuses writes even to its owner, as it would to another
    // user.
    fs::permissions(inst.app, fs::perms(0555));
    return body();
  }
  int fds[2];
  if (pipe(fds) != 0) return "pipe failed";
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    // The group is changed first, because after setuid gives up root, setgid is no longer
    // permitted. Every non-zero exit code reaches the parent as "child failed".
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
  // The executable (0755) and the package (0644) stay readable for the other user, so the only
  // thing it lacks is write access to the folder.
  Installed inst(0755);
  write_tar_gz(inst.dir / "p.tar.gz", {file("TQ-Orvane", kNew)});
  chmod((inst.dir / "p.tar.gz").c_str(), 0644);
  std::string check = as_other_user(inst, [&] { return check_install_folder(inst.exe); });
  std::string error = as_other_user(inst, [&] { return install_package(inst.dir / "p.tar.gz", inst.exe); });
  for (const auto& text : {check, error}) {
    // Both the up-front check and the installation itself must name the folder and say that it
    // cannot be changed.
    EXPECT_NE(text.find("installed in " + inst.app), std::string::npos) << text;
    EXPECT_NE(text.find("cannot change"), std::string::npos) << text;
  }
  // Write permission is given back, since a run without root took it from the folder itself.
  fs::permissions(inst.app, fs::perms(0755));
  EXPECT_EQ(read_all(inst.exe), kOld);
  EXPECT_EQ(list_names(inst.app), std::vector<std::string>{"TQ-Orvane"});
  // The owner of the folder may install.
  EXPECT_EQ(check_install_folder(inst.exe), "");
}

}  // namespace
}  // namespace hostkit::updater
