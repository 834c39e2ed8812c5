#include "machine_executable.h"

#include <elf.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace hostkit::updater {

namespace {

// The fields that decide where a program runs. The identification bytes,
// the type and the processor lie at the same places in 32- and 64-bit files.
struct ElfHead {
  unsigned char ident[EI_NIDENT];
  std::uint16_t type;     // in the file's byte order
  std::uint16_t machine;  // in the file's byte order
};
static_assert(offsetof(Elf32_Ehdr, e_type) == EI_NIDENT && offsetof(Elf64_Ehdr, e_type) == EI_NIDENT);
static_assert(offsetof(Elf32_Ehdr, e_machine) == EI_NIDENT + 2 && offsetof(Elf64_Ehdr, e_machine) == EI_NIDENT + 2);

// Reads the head at the file's start; false when the file is shorter.
bool read_head(int fd, ElfHead* head) {
  unsigned char bytes[EI_NIDENT + 4];
  std::size_t got = 0;
  while (got < sizeof bytes) {
    ssize_t n = ::pread(fd, bytes + got, sizeof bytes - got, static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    got += static_cast<std::size_t>(n);
  }
  std::memcpy(head->ident, bytes, EI_NIDENT);
  std::memcpy(&head->type, bytes + EI_NIDENT, 2);
  std::memcpy(&head->machine, bytes + EI_NIDENT + 2, 2);
  return true;
}

bool is_elf(const ElfHead& head) { return std::memcmp(head.ident, ELFMAG, SELFMAG) == 0; }

// The running program's own head, read once.
const ElfHead* running_head() {
  static const ElfHead* head = []() -> const ElfHead* {
    static ElfHead read{};
    int fd = ::open("/proc/self/exe", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    bool ok = read_head(fd, &read) && is_elf(read);
    ::close(fd);
    return ok ? &read : nullptr;
  }();
  return head;
}

}  // namespace

std::string check_machine_executable(int fd, const std::string& name) {
  const ElfHead* own = running_head();
  if (!own) return "the update cannot be checked: the running application's own program cannot be read";
  const std::string refused = "the update package's " + name + " is not a program for this machine: ";
  ElfHead head{};
  if (!read_head(fd, &head) || !is_elf(head)) return refused + "it is not an ELF executable";
  if (head.ident[EI_CLASS] != own->ident[EI_CLASS]) {
    if (head.ident[EI_CLASS] == ELFCLASS32) return refused + "it is built for 32-bit processors";
    if (head.ident[EI_CLASS] == ELFCLASS64) return refused + "it is built for 64-bit processors";
    return refused + "its ELF class is not this machine's";
  }
  if (head.ident[EI_DATA] != own->ident[EI_DATA]) return refused + "its byte order is not this machine's";
  // From here the file's byte order is the running program's, which is this
  // machine's own: its fields read as they are.
  if (head.machine != own->machine)
    return refused + "it is built for another processor (ELF machine " + std::to_string(head.machine) +
           ", this one is " + std::to_string(own->machine) + ")";
  if (head.type != ET_EXEC && head.type != ET_DYN)
    return refused + "it is not an executable program (ELF type " + std::to_string(head.type) + ")";
  return "";
}

}  // namespace hostkit::updater
