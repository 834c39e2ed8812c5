// The application's own files in a folder that others write too (the
// open-file markers in a shared apps folder): written and removed without
// ever following a symbolic link that someone planted there.
#pragma once

#include <string>

#include "file_commands.h"

namespace tq::files {

// `write_own_file`: puts the bytes in the file at `path`. The file's folder is
// made when it is missing; a folder that is a link, or not a folder, is left
// alone and nothing is written. The bytes go into a file of a fresh temporary
// name in that folder, created exclusively, which is renamed over the name:
// whatever stood there (a link included) is replaced, never written through.
// Answers null; the error text (the system error) when nothing was written.
Result<json> write_own_file(const std::string& path, const Bytes& contents);

// `remove_own_file`: removes the entry at `path` itself (a link, not what it
// names) from a folder that is not a link; ignores every failure. Answers null.
json remove_own_file(const std::string& path);

}  // namespace tq::files
