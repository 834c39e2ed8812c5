// Unpacking an update package (.tar.gz) into a folder with libarchive.
// Every entry must stay inside the folder: no absolute paths, no "..", no
// entry written through a link, no link that points outside the folder, and
// only files, folders and links.
#pragma once

#include <string>

namespace hostkit::updater {

// Unpacks the archive at `archive_path` into the existing folder `folder`.
// Answers "" or why it failed; on failure the folder may hold part of the
// archive and the caller removes it.
std::string unpack_archive(const std::string& archive_path, const std::string& folder);

}  // namespace hostkit::updater
