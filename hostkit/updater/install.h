// Installing a verified update package: unpack it next to the running
// executable, in a staging folder ".<name>.update-XXXXXX" that the
// installation holds locked (held_temporaries.h), check that the new
// executable is a program of this machine, and put it in the old one's place
// in one rename, with the old one's permissions. On any failure the
// installed executable stays as it was.
#pragma once

#include <cstdint>
#include <string>

#include "package_size.h"

namespace hostkit::updater {

// "" when the folder of `executable` can be written by this user; otherwise
// the text that says it cannot (an installation for all users).
std::string check_install_folder(const std::string& executable);

// Unpacks the package at `package_path` (at most `max_size` bytes unpacked)
// and replaces `executable` with the package's file of the same name.
// Answers "" or why it failed.
std::string install_package(const std::string& package_path, const std::string& executable,
                            std::uint64_t max_size = kMaxPackageSize);

// Removes the staging folders beside `executable` that no installation
// holds: those of an installation that was killed or crashed.
void remove_stale_staging(const std::string& executable);

}  // namespace hostkit::updater
