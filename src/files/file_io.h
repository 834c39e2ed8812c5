// Low-level file helpers shared by the file commands and the recent-files
// store. Errors are the operating system's description of the failure.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "byte_source.h"
#include "file_commands.h"

namespace tq::files::detail {

// The operating system's description of the error number `err`.
std::string sys_error(int err);

// Writes all bytes, retrying short writes and interrupted calls. Answers 0,
// or the error number.
int write_all(int fd, const std::uint8_t* data, std::size_t size);

struct ReadOutcome {
  bool ok = false;
  struct stat st {};  // the status of the file read, taken as it was opened
  struct stat end_st {};  // its status again once every byte was read (all zero if it could not be taken)
  bool too_large = false;  // the file is (or grew) larger than the limit
  std::vector<std::uint8_t> bytes;
  std::string error;  // set when !ok
  int err = 0;        // its error number; 0 for a file that is not a regular one
};

struct OpenOutcome {
  int fd = -1;  // open for reading; -1 on failure
  struct stat st {};  // its status, taken from the open descriptor
  std::uint64_t size = 0;
  bool too_large = false;  // the file is larger than the limit
  std::string error;       // set when fd is -1
  int err = 0;             // its error number; 0 for a file that is not a regular one
};

// Opens a regular file (links followed) of at most `limit` bytes for
// reading, with the refusals of read_regular_file.
OpenOutcome open_regular_file(const std::string& path, std::uint64_t limit);

// Reads the open file from where it stands to its end, whatever size it
// reports (files of /proc and of some network file systems report 0), and
// fails once it holds more than `limit` bytes. `size_hint` is the size
// expected. Does not close the file.
ReadOutcome read_to_end(int fd, std::uint64_t size_hint, std::uint64_t limit);

// Reads a regular file (links followed) of at most `limit` bytes. Folders,
// FIFOs, sockets and devices are refused without blocking.
ReadOutcome read_regular_file(const std::string& path, std::uint64_t limit);
// When set, runs once a whole read has taken the file's bytes and before it
// takes the file's status again (tests change the file there).
extern void (*after_whole_read)(const std::string& path);

// Replaces the content of the file at `path` so that it never holds a
// partial document: the bytes go into a new file in the same folder that
// takes over the target's owner, permissions and extended attributes and is
// flushed and renamed over it (links followed). What writing in place would
// refuse (a read-only file) is refused with the same error; a file with more
// than one name, and one whose attributes cannot be carried over or whose
// folder takes no new file, is written in place, its previous content kept in
// the folder `records` until the new one is durable. Saves of one file wait
// for each other. Answers "" on success, else the system error. `written`,
// when given, receives the status of the file that the bytes went into (the
// new file renamed into place, or the one written in place), all zero when
// it could not be taken.
std::string replace_file_contents(const std::string& path, const std::uint8_t* data, std::size_t size,
                                  const Result<std::filesystem::path>& records, struct stat* written = nullptr);
// The same with the bytes read from a source as they are written, so that
// they are never held whole once more.
std::string replace_file_contents(const std::string& path, ByteSource& source,
                                  const Result<std::filesystem::path>& records, struct stat* written = nullptr);

// `text` with every ill-formed UTF-8 sequence replaced by U+FFFD.
std::string utf8_lossy(const std::string& text);
bool is_valid_utf8(const std::string& text);

}  // namespace tq::files::detail
