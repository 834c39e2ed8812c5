#include "updater.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "install.h"
#include "minisign.h"

namespace hostkit::updater {

namespace {

constexpr std::size_t kFeedLimit = 1 << 20;

std::string verify(const UpdaterSettings& settings, const Release& release, const std::string& path) {
  std::string error;
  auto key = parse_public_key(settings.pubkey, &error);
  if (!key) return error;
  auto sig = parse_signature(release.signature, &error);
  if (!sig) return error;
  return verify_file(path, *sig, *key);
}

std::string temporary_file(std::string* path) {
  std::error_code ec;
  std::string folder = std::filesystem::temp_directory_path(ec).string();
  if (ec) folder = "/tmp";
  std::string templ = folder + "/hostkit-update-XXXXXX";
  int fd = ::mkstemp(templ.data());
  if (fd < 0) return "cannot create a temporary file for the download in " + folder;
  ::close(fd);
  *path = templ;
  return "";
}

}  // namespace

std::optional<Release> check_for_update(const UpdaterSettings& settings, std::string* error) {
  // Without a key no update could ever be installed: none is offered.
  std::string why;
  if (!parse_public_key(settings.pubkey, &why)) {
    if (error) *error = why;
    return std::nullopt;
  }
  why = "no update feed is configured";
  for (const auto& endpoint : settings.endpoints) {
    std::string body;
    why = fetch_text(endpoint, settings.http, kFeedLimit, &body);
    if (!why.empty()) continue;
    auto release = newer_release(body, settings.current_version, settings.platform, &why);
    if (error) *error = why;
    return release;
  }
  if (error) *error = why;
  return std::nullopt;
}

std::string download_update(const UpdaterSettings& settings, const Release& release, const InstallProgress& progress,
                            std::string* package_path) {
  // A user who cannot change the installation is told so before anything is downloaded.
  if (auto e = check_install_folder(settings.executable); !e.empty()) return e;
  // A key that cannot be read fails now, not after a long download.
  std::string error;
  if (!parse_public_key(settings.pubkey, &error)) return error;
  std::string path;
  if (auto e = temporary_file(&path); !e.empty()) return e;
  DownloadObserver observer{progress.started, progress.received};
  std::string e = download_file(release.url, settings.http, path, observer);
  if (e.empty()) {
    if (progress.finished) progress.finished();
    e = verify(settings, release, path);
  }
  if (!e.empty()) {
    ::unlink(path.c_str());
    return e;
  }
  *package_path = path;
  return "";
}

std::string install_update(const UpdaterSettings& settings, const Release& release, const std::string& package_path) {
  if (auto e = verify(settings, release, package_path); !e.empty()) return e;
  return install_package(package_path, settings.executable);
}

std::string download_and_install(const UpdaterSettings& settings, const Release& release,
                                 const InstallProgress& progress) {
  std::string path;
  if (auto e = download_update(settings, release, progress, &path); !e.empty()) return e;
  std::string e = install_update(settings, release, path);
  ::unlink(path.c_str());
  return e;
}

}  // namespace hostkit::updater
