/*
 * TempDir makes a unique folder with mkdtemp and, when destroyed, gives the owner full rights on
 * its subfolders before deleting the tree, ignoring errors; the free functions read and overwrite
 * files byte for byte and list a folder's names.
 */
#include "temp_files.h"

#include <stdlib.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace tq::testing {

TempDir::TempDir() {
  // mkdtemp rewrites the trailing XXXXXX in place, so it needs this mutable buffer.
  std::string pattern = (fs::temp_directory_path() / "tq-test-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(path_, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    // Owner rights let remove_all enter and empty each folder; symlinks are skipped so targets
    // outside the folder keep their permissions.
    if (it->is_directory(ec) && !it->is_symlink(ec)) fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
  }
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(path_, ec);
}

std::string read_all(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void write_all(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

std::vector<std::string> list_names(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  // Directory iteration order is unspecified, so sorting keeps results comparable.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace tq::testing
