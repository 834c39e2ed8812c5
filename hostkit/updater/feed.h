// The update feed: a JSON document naming the newest release and, for each
// platform, where its package lies and the package's minisign signature.
//
//   {"version": "1.2.0", "notes": "...", "pub_date": "2026-01-31T12:00:00Z",
//    "platforms": {"linux-x86_64": {"url": "https://...", "signature": "<base64>"}}}
#pragma once

#include <optional>
#include <string>

namespace hostkit::updater {

struct Release {
  std::string version;
  std::string notes;     // may be empty
  std::string pub_date;  // may be empty
  std::string url;       // the package for this platform
  std::string signature; // base64 text of the package's minisign signature file
};

// The platform key of the running build, "linux-" followed by the machine
// architecture ("linux-x86_64", "linux-aarch64", ...).
std::string current_platform();

// The release the feed offers when its version is newer than `current`;
// nothing when it is not. A feed that cannot be read, or a newer release
// without a package for `platform`, answers nothing and sets `error`.
std::optional<Release> newer_release(const std::string& feed_text, const std::string& current,
                                     const std::string& platform, std::string* error);

}  // namespace hostkit::updater
