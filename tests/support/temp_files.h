// Temporary folders and small file helpers that the native tests share.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace tq::testing {

namespace fs = std::filesystem;

// A fresh folder under the system's temporary folder, removed afterwards
// (permissions are restored first so that removal works).
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const fs::path& path() const { return path_; }
  std::string operator/(const std::string& name) const { return (path_ / name).string(); }

 private:
  fs::path path_;
};

std::string read_all(const fs::path& path);
void write_all(const fs::path& path, const std::string& bytes);
// Names in the folder, sorted.
std::vector<std::string> list_names(const fs::path& folder);

}  // namespace tq::testing
