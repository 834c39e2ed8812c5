// Unpacking an update package (.tar.gz) into a folder with libarchive.
// Every entry must stay inside the folder: no absolute paths, no "..", no
// entry written through a link, no link that points outside the folder, and
// only files, folders and links. What the files hold is bounded as the
// download is: a package of a few megabytes can unpack to gigabytes.
#pragma once

#include <cstdint>
#include <string>

#include "package_size.h"

namespace hostkit::updater {

// Unpacks the archive at `archive_path` into the existing folder `folder`.
// Answers "" or why it failed; on failure the folder may hold part of the
// archive and the caller removes it. The files' sizes together may be at
// most `max_size` bytes: a file whose header announces more fails before it
// is created, and one that grows past the bound fails as it does.
std::string unpack_archive(const std::string& archive_path, const std::string& folder,
                           std::uint64_t max_size = kMaxPackageSize);

}  // namespace hostkit::updater
