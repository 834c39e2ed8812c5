// Saves written in place that no kill, crash or full disk can leave half
// done. A file that must be written in place (it has several names, or its
// folder takes no new file) first has its previous bytes, and the new ones,
// copied into a record in the application's data folder. Only once that
// record is on the disk and the file's space for the new content is reserved
// does the file's first byte change; the record goes once the new content is
// on the disk. A record that outlives its save (the process was killed, the
// machine went down) lets the next reader of the file put it right.
#pragma once

#include <filesystem>
#include <string>

#include "byte_source.h"
#include "file_commands.h"

namespace tq::files::detail {

// Writes the source over the content of the regular file open as `fd` (for
// reading and writing), which `target` names with its links followed, and
// keeps a record in the folder `records` until the new content is durable.
// Fails before the file changes when the record cannot be made or the space
// cannot be reserved; a failure after that puts the previous content back.
// Answers "" or the error.
std::string write_in_place_kept(int fd, const std::string& target, ByteSource& source,
                                const Result<std::filesystem::path>& records);

// When a record in `records` shows that a save of the file at `path` was cut
// short while it wrote the file, puts the file's previous content back, so
// that every name of the file holds it whole. A record whose save had
// finished, or had not yet touched the file, is removed, as is one whose
// file was changed by someone else since. Answers whether content was put
// back.
bool put_right_unfinished_save(const std::string& path, const Result<std::filesystem::path>& records);

}  // namespace tq::files::detail
