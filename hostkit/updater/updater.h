// The updater: asks the feed for a newer release, downloads its package,
// verifies the package's signature with the configured public key and
// installs it over the running executable. Nothing of a package is unpacked
// or installed before its signature verifies, and the signature must name the
// version the feed offers: the trusted comment holds "version:<version>"
// among its fields (minisign -S -m package.tar.gz -t "version:1.2.3"), so an
// older signed package cannot be passed off as a newer release. Plain C++
// without a toolkit; every operation blocks, so callers run it off the main
// thread.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "downloads.h"
#include "feed.h"
#include "http.h"
#include "package_size.h"

namespace hostkit::updater {

struct UpdaterSettings {
  std::vector<std::string> endpoints;  // feed URLs, tried in order
  std::string pubkey;                  // base64 text of a minisign public-key file
  std::string current_version;
  std::string platform = current_platform();
  std::string executable;  // the installed executable to replace
  std::uint64_t max_package_size = kMaxPackageSize;  // the download, and what it unpacks to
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

// Checks the release's signature, downloads its package to a temporary file
// (downloads.h) and verifies it. Answers "" and the downloaded file, or why it
// failed (the file is then gone).
std::string download_update(const UpdaterSettings& settings, const Release& release, const InstallProgress& progress,
                            DownloadFile* package);

// Verifies the package at `package_path` against the release's signature and
// the configured key. Answers "" or why it does not verify.
std::string verify_package(const UpdaterSettings& settings, const Release& release, const std::string& package_path);

// Verifies the downloaded package once more and installs it.
std::string install_update(const UpdaterSettings& settings, const Release& release, const std::string& package_path);

// Both of the above; the temporary file is removed at the end.
std::string download_and_install(const UpdaterSettings& settings, const Release& release,
                                 const InstallProgress& progress);

}  // namespace hostkit::updater
