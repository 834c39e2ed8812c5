/*
 * Connects the feed, the download, the minisign checks and the installation into the public steps
 * of an update. Each step answers "" or a reason and stops at the first failure. check_signature
 * runs before a download so that a bad key, signature or version fails early. The package is
 * verified again before it is installed.
 */
#include "updater.h"

#include "install.h"
#include "minisign.h"

namespace hostkit::updater {

namespace {

// The bound of 1 MiB passed to fetch_text for a feed's text.
constexpr std::size_t kFeedLimit = 1 << 20;

// What can be checked before the download: the key, the signature's key and
// trusted comment, and that the signature names the offered version.
std::string check_signature(const UpdaterSettings& settings, const Release& release, PublicKey* key, Signature* sig) {
  std::string error;
  auto parsed_key = parse_public_key(settings.pubkey, &error);
  if (!parsed_key) return error;
  auto parsed_sig = parse_signature(release.signature, &error);
  if (!parsed_sig) return error;
  // The trusted comment is verified before its fields are read, so the version values below are
  // the signed ones.
  if (auto e = verify_trusted_comment(*parsed_sig, *parsed_key); !e.empty()) return e;
  auto versions = trusted_comment_values(*parsed_sig, "version");
  if (versions.empty())
    return "the update's signature names no version, so the package cannot be taken for version " + release.version;
  // Every version value must equal the offered version; a signature that names both an older and
  // the offered version is refused.
  for (const auto& version : versions)
    if (version != release.version)
      return "the update's signature is for version " + version + ", not for the offered version " + release.version;
  *key = *parsed_key;
  *sig = *parsed_sig;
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
  // The first endpoint whose fetch succeeds decides the answer. A feed that has no newer release
  // does not fall through to the next endpoint.
  for (const auto& endpoint : settings.endpoints) {
    std::string body;
    why = fetch_text(endpoint, settings.http, kFeedLimit, &body);
    if (!why.empty()) continue;
    auto release = newer_release(body, settings.current_version, settings.platform, &why);
    // The error is set even when a release is found; it then holds whatever newer_release left in
    // it.
    if (error) *error = why;
    return release;
  }
  if (error) *error = why;
  return std::nullopt;
}

std::string verify_package(const UpdaterSettings& settings, const Release& release, const std::string& package_path) {
  PublicKey key;
  Signature sig;
  if (auto e = check_signature(settings, release, &key, &sig); !e.empty()) return e;
  return verify_file(package_path, sig, key);
}

std::string download_update(const UpdaterSettings& settings, const Release& release, const InstallProgress& progress,
                            DownloadFile* package) {
  // A user who cannot change the installation is told so before anything is downloaded.
  if (auto e = check_install_folder(settings.executable); !e.empty()) return e;
  // A key or a signature that cannot verify fails now, not after a long download.
  PublicKey key;
  Signature sig;
  if (auto e = check_signature(settings, release, &key, &sig); !e.empty()) return e;
  DownloadFile file;
  if (auto e = DownloadFile::create(&file); !e.empty()) return e;
  DownloadObserver observer{progress.started, progress.received};
  if (auto e = download_file(release.url, settings.http, file.path(), settings.max_package_size, observer); !e.empty())
    return e;
  // This is called before verification, so a package that then fails the check has still been
  // reported as finished.
  if (progress.finished) progress.finished();
  // On a failure the file stays in the local `file` and is never handed to `package`.
  if (auto e = verify_file(file.path(), sig, key); !e.empty()) return e;
  *package = std::move(file);
  return "";
}

std::string install_update(const UpdaterSettings& settings, const Release& release, const std::string& package_path) {
  // A path passed in by the caller is checked against the signature here, so install_package never
  // gets an unverified package.
  if (auto e = verify_package(settings, release, package_path); !e.empty()) return e;
  return install_package(package_path, settings.executable, settings.max_package_size);
}

std::string download_and_install(const UpdaterSettings& settings, const Release& release,
                                 const InstallProgress& progress) {
  DownloadFile package;
  // `package` lives until this function returns, so its path stays valid through the installation.
  if (auto e = download_update(settings, release, progress, &package); !e.empty()) return e;
  return install_update(settings, release, package.path());
}

}  // namespace hostkit::updater
