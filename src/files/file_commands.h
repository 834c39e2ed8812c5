// File commands of the shell: whole-file reads and writes by path, file
// status, quiet reads and removals, names in the application's data folder,
// the recent-files store and the default shared apps folder.
//
// The functions take arguments that the command dispatcher has already
// extracted and type-checked. They never throw on user input: every failure
// comes back as an error text inside a Result, and the commands that never
// fail answer null instead.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "byte_source.h"

namespace tq::files {

// A command's answer: a value, or an error text for the page.
//   Result<json> r = read_file_bytes(p);
//   if (r.ok()) use(r.value()); else fail(r.error());
template <class T>
class Result {
 public:
  static Result success(T value) { return Result(std::move(value), {}, true); }
  static Result failure(std::string error) { return Result(T{}, std::move(error), false); }

  bool ok() const { return ok_; }
  const T& value() const { return value_; }
  T& value() { return value_; }
  const std::string& error() const { return error_; }

 private:
  Result(T value, std::string error, bool ok) : value_(std::move(value)), error_(std::move(error)), ok_(ok) {}
  T value_;
  std::string error_;
  bool ok_;
};

// Answers keep their members in the order written ({"path","name"},
// {"mtime_ms","size"}), so they are ordered JSON values.
using json = nlohmann::ordered_json;
using Bytes = std::vector<std::uint8_t>;

// Largest file read_file_bytes reads (64 MiB); larger files are refused.
// The bridge itself copes with more, but the page that opens a document
// needs about 34 times its size in memory: 2.2 GB at this limit, 4.3 GB at
// twice it, more than many machines can spare at 256 MiB.
inline constexpr std::uint64_t kMaxReadBytes = 64ull * 1024 * 1024;
// Largest file read_file_if_exists reads; larger files answer null.
inline constexpr std::uint64_t kMaxQuietReadBytes = 2'000'000;
// The recent-files list keeps this many entries after an addition.
inline constexpr std::size_t kMaxRecentFiles = 12;

// ---- Plain file commands -------------------------------------------------

// A file's status as `file_stat` answers it: what a caller expects the file
// it reads to be. The file's identity (inode and device) is compared only
// when given; it arrives as a page's number, so it is compared as one.
struct ExpectedStat {
  double mtime_ms = 0;
  std::uint64_t size = 0;
  std::optional<double> ino;
  std::optional<double> dev;
};

// `read_file_bytes`: the regular file's whole content as a JSON array of
// numbers 0..255. Error: "Could not read <path>: <system error>" (also for a
// folder, a FIFO or device, and a file over kMaxReadBytes: "file is larger
// than 64 MiB"). An in-place save of the file that was cut short is put
// right first (see repair_unfinished_save). With `expect`, the file opened
// must have that status, taken from the open file before its bytes are read
// and again once they all are, else the read fails with "the file changed
// before it was read": the bytes answered are then those of the file that had
// the status expected, and no write to it came between.
Result<json> read_file_bytes(const std::string& path, const std::optional<ExpectedStat>& expect = {});
// The same, answering the raw bytes (for callers that serialise them directly).
Result<Bytes> read_file_bytes_raw(const std::string& path, const std::optional<ExpectedStat>& expect = {});

// An open file whose bytes are read in pieces, for an answer that sends
// them as they are read. It reads the size the file had when it was opened;
// a file that grows meanwhile gives that many bytes, one that shrinks fails.
// A file that reports less than kWholeReadBytes is read to its end when it is
// opened instead, whatever size it reports: the files of /proc report 0, those
// of /sys one page, whatever they hold, as do some network file systems.
//   auto opened = open_file_bytes(path);
//   while (auto n = opened.value()->read(buf, sizeof buf, error)) if (*n == 0) break; ...
class FileReader {
 public:
  // With `expect`, the file's status is taken again once its last byte is
  // read, and the read fails when it is no longer that status.
  FileReader(int fd, std::uint64_t size, std::string path, std::optional<ExpectedStat> expect = {})
      : fd_(fd), size_(size), path_(std::move(path)), expect_(std::move(expect)) {}
  // Bytes read already.
  explicit FileReader(Bytes bytes) : size_(bytes.size()), bytes_(std::move(bytes)) {}
  ~FileReader();
  FileReader(const FileReader&) = delete;
  FileReader& operator=(const FileReader&) = delete;

  std::uint64_t size() const { return size_; }
  // The next bytes into `into`: their count, 0 once size() bytes were read,
  // or nothing with `error` set to "Could not read <path>: <reason>".
  std::optional<std::size_t> read(std::uint8_t* into, std::size_t count, std::string& error);

 private:
  int fd_ = -1;
  std::uint64_t size_;
  std::uint64_t offset_ = 0;
  std::string path_;
  std::optional<ExpectedStat> expect_;
  Bytes bytes_;  // the whole content, when read at the opening
};

// Files reported smaller than this are read whole by open_file_bytes.
inline constexpr std::uint64_t kWholeReadBytes = std::uint64_t{1} << 20;

// `read_file_bytes` with its checks and error texts (and its repair of a save
// cut short), but only opening the file: the bytes are read afterwards, in
// pieces, through the reader.
Result<std::shared_ptr<FileReader>> open_file_bytes(const std::string& path,
                                                    const std::optional<ExpectedStat>& expect = {});

// `write_file_bytes`: makes missing parent folders (error: the system error
// alone), then replaces the file's content without ever leaving it
// half-written (error: "Could not write <path>: <system error>"). A file that
// must be written in place keeps its previous content in the data folder's
// unfinished_saves_dir until the new one is durable. Saves of one file run
// one after another. Answers the status of the file written, as `file_stat`
// gives it, taken from that file itself (the new file renamed into place, or
// the one written in place) rather than from whatever the path names once
// the save is done; null when it cannot be taken.
Result<json> write_file_bytes(const std::string& path, const Bytes& contents);
// The same, with the bytes read from the source as they are written; a
// source that fails fails the write with its error.
Result<json> write_file_bytes(const std::string& path, ByteSource& contents);

// `repair_unfinished_save`: when a save that wrote the file at `path` in place
// was cut short (the process killed, the machine stopped), puts the file's
// previous content back, so that every name of the file holds it whole.
// Answers true when it did so, false otherwise (nothing to put right, or no
// such file). Never fails.
json repair_unfinished_save(const std::string& path);
bool repair_unfinished_save(const std::string& path, const Result<std::filesystem::path>& data_dir);

// `file_stat`: {"mtime_ms": double, "size": integer, "ino": integer,
// "dev": integer} following symbolic links, or null when the path cannot be
// examined or predates 1970. The inode and device tell a file renamed into
// place (it keeps them) from another one of the same size and time.
json file_stat(const std::string& path);
// The same answer for a status already taken.
json stat_answer(const struct stat& st);

// `read_file_if_exists`: the regular file's bytes as a JSON array, or null
// when missing, unreadable, not a regular file or over kMaxQuietReadBytes.
json read_file_if_exists(const std::string& path);
std::optional<Bytes> read_file_if_exists_raw(const std::string& path);

// Bytes as a JSON array of numbers 0..255.
json bytes_to_json(const Bytes& bytes);

// `remove_file_quiet`: removes a file or a symbolic link (never a folder);
// ignores every failure. Answers null.
json remove_file_quiet(const std::string& path);

// ---- Application data folder ---------------------------------------------

// The application's data folder, not created: $XDG_DATA_HOME (when set and
// absolute, else $HOME/.local/share, else the user database's home) joined
// with "com.tqorvane.app". Error text when no home folder can be found.
Result<std::filesystem::path> app_data_dir();

// `app_data_file`: refuses a name that is empty, "." or "..", or holds "/"
// (nothing is created then); otherwise creates the data folder and answers
// the folder joined with the name as a JSON string (invalid UTF-8 replaced by
// U+FFFD). The overload without a folder uses app_data_dir().
Result<json> app_data_file(const std::string& name);
Result<json> app_data_file(const std::string& name, const Result<std::filesystem::path>& data_dir);

// The folder in the data folder ("unfinished-saves", not created) where saves
// written in place keep the previous content until the new one is durable.
Result<std::filesystem::path> unfinished_saves_dir(const Result<std::filesystem::path>& data_dir);

// ---- Recent-files store ("recent-files.json" in the data folder) ---------

struct RecentFile {
  std::string path;
  std::string name;
  bool operator==(const RecentFile&) const = default;
};

// The data folder (created) joined with "recent-files.json".
Result<std::filesystem::path> recent_files_path(const Result<std::filesystem::path>& data_dir);
// The list in the store; an empty list when the store does not exist.
// Parse errors read "<message> at line <N> column <M>". The commands below do
// not pass on the errors of a store that cannot be read as a list (a folder
// or other non-file in its place, a link that leads nowhere or to itself, a
// file this user may not read, over 64 MiB, not UTF-8, not the list, a path
// holding NUL): they move it aside as "recent-files.json.damaged" (or
// "….damaged-2", …) and start afresh. A link to a list is read and written
// through.
Result<std::vector<RecentFile>> load_recent_files(const Result<std::filesystem::path>& data_dir);
// The store's text for a list: the fixed layout of four lines per entry.
std::string format_recent_files(const std::vector<RecentFile>& list);
// A list as the compact JSON answer [{"path":…,"name":…},…], or the error.
Result<json> respond_recent_files(const Result<std::vector<RecentFile>>& list);
// The display name for a path: its last component (trailing "/" ignored), or
// the whole path when it has none ("/", empty, ending in "..").
std::string recent_file_name(const std::string& path);

// `get_recent_files`: the stored list, newest first.
Result<json> get_recent_files();
Result<json> get_recent_files(const Result<std::filesystem::path>& data_dir);

// `add_recent_file`: moves or inserts the path at the front, keeps 12, rewrites
// the store and answers the list as stored. A store that cannot be read for
// now (too many open files, no memory, an I/O error) fails the command and
// is left untouched.
Result<json> add_recent_file(const std::string& path);
Result<json> add_recent_file(const std::string& path, const Result<std::filesystem::path>& data_dir);

// ---- Shared apps folder --------------------------------------------------

// `tq_apps_default_roots`: ["<home>/pCloud Drive/TQ Apps"] when that folder
// exists (links followed), else []. Home is $HOME, else $USERPROFILE, when set
// and valid UTF-8. Never fails.
json tq_apps_default_roots();

}  // namespace tq::files
