// Path helpers shared by the ways a file is saved: the parts of a path,
// following its links, and making a folder's entries durable.
#pragma once

#include <string>

namespace tq::files::detail {

// Folder part of a path: "." for a bare name, "/" for a top-level entry.
std::string folder_of(const std::string& path);
// The last part of a path, after its last "/".
std::string name_of(const std::string& path);
std::string join(const std::string& folder, const std::string& name);

// Follows symbolic links to the path they finally name (a path that names no
// link stays as it is). False, with the system error, on a loop or a link
// that cannot be read.
bool resolve_links(std::string& path, std::string& error);

// Flushes a folder's entries (names made, renamed or removed) to the disk.
void sync_folder(const std::string& folder);

}  // namespace tq::files::detail
