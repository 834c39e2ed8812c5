// Whether a file is a program that this machine runs: an ELF executable, or
// position-independent executable, of the same class (32 or 64 bits), byte
// order and processor as the running program. An update that is anything
// else would leave an installation that no longer starts.
#pragma once

#include <string>

namespace hostkit::updater {

// Checks the file open as `fd` (read from its start), which the texts call
// `name`. Answers "" or why it is not a program of this machine.
std::string check_machine_executable(int fd, const std::string& name);

}  // namespace hostkit::updater
