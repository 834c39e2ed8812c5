// The updater: asks the feed for a newer release, downloads its package,
// verifies the package's signature with the configured public key and
// installs it over the running executable. Nothing of a package is unpacked
// or installed before its signature verifies. Plain C++ without a toolkit;
// every operation blocks, so callers run it off the main thread.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "feed.h"
#include "http.h"

namespace hostkit::updater {

struct UpdaterSettings {
  std::vector<std::string> endpoints;  // feed URLs, tried in order
  std::string pubkey;                  // base64 text of a minisign public-key file
  std::string current_version;
  std::string platform = current_platform();
  std::string executable;  // the installed executable to replace
  HttpSettings http;
};

struct InstallProgress {
  std::function<void(std::optional<std::uint64_t> length)> started;
  std::function<void(std::size_t bytes)> received;
  std::function<void()> finished;  // the download ended; verification and installation follow
};

// The release the feed offers when it is newer than the running version;
// nothing when there is none. A failure answers nothing and sets `error`.
std::optional<Release> check_for_update(const UpdaterSettings& settings, std::string* error);

// Downloads the release's package to a temporary file and verifies it.
// Answers "" and the file's path, or why it failed (the file is then gone).
std::string download_update(const UpdaterSettings& settings, const Release& release, const InstallProgress& progress,
                            std::string* package_path);

// Verifies the downloaded package once more and installs it.
std::string install_update(const UpdaterSettings& settings, const Release& release, const std::string& package_path);

// Both of the above; the temporary file is removed at the end.
std::string download_and_install(const UpdaterSettings& settings, const Release& release,
                                 const InstallProgress& progress);

}  // namespace hostkit::updater
