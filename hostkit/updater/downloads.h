// The updater's downloads in the temporary folder ($TMPDIR, else /tmp).
// Each is a file named "hostkit-update-" and six random letters or digits,
// locked (flock) by the process that downloads it for as long as it holds
// it (held_temporaries.h). A download that no process holds was left by a
// run that was killed or crashed during it, and the next start removes it.
#pragma once

#include <string>

namespace hostkit::updater {

// A download of this process: an empty file when created, locked while this
// object holds it, removed when it ends.
class DownloadFile {
 public:
  DownloadFile() = default;
  DownloadFile(DownloadFile&& other) noexcept;
  DownloadFile& operator=(DownloadFile&& other) noexcept;
  DownloadFile(const DownloadFile&) = delete;
  DownloadFile& operator=(const DownloadFile&) = delete;
  ~DownloadFile();

  // Creates a new download file in the temporary folder into `file`.
  // Answers "" or why it could not.
  static std::string create(DownloadFile* file);

  // Empty when this object holds no file.
  const std::string& path() const { return path_; }

  // Removes the file now; the object then holds none.
  void remove();

 private:
  std::string path_;
  int fd_ = -1;  // open and locked while the file is held
};

// Removes the downloads in the temporary folder that no process holds. Only
// this user's plain files with a download's name are looked at.
void remove_stale_downloads();

}  // namespace hostkit::updater
