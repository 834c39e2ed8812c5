// Installing a verified update package: unpack it next to the running
// executable and put the new executable in the old one's place in one
// rename, with the old one's permissions. On any failure the installed
// executable stays as it was.
#pragma once

#include <string>

namespace hostkit::updater {

// "" when the folder of `executable` can be written by this user; otherwise
// the text that says it cannot (an installation for all users).
std::string check_install_folder(const std::string& executable);

// Unpacks the package at `package_path` and replaces `executable` with the
// package's file of the same name. Answers "" or why it failed.
std::string install_package(const std::string& package_path, const std::string& executable);

}  // namespace hostkit::updater
