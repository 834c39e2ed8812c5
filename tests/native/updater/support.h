// What the updater's tests share: temporary folders, files, signing with the
// minisign tool and a key pair of the test's own, writing .tar.gz packages,
// and the HTTPS file server on loopback with its own test authority.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "temp_files.h"

namespace hostkit::updater::testing {

namespace fs = std::filesystem;

// The updater installs into folders that others may read, as an application folder is.
class TempDir : public tq::testing::TempDir {
 public:
  TempDir() { fs::permissions(path(), fs::perms(0755)); }
};

using tq::testing::list_names;
using tq::testing::read_all;
using tq::testing::write_all;
std::string base64(const std::string& bytes);

// A key pair made with the minisign tool (no password).
class SigningKey {
 public:
  explicit SigningKey(const fs::path& folder);
  // Base64 text of the public-key file, as the configuration holds it.
  std::string pubkey_base64() const;
  // The key line alone.
  std::string pubkey_line() const;
  // Base64 text of the signature file for `file`: pre-hashed, or the plain
  // (legacy) form.
  std::string sign(const fs::path& file, bool prehashed = true,
                   const std::string& trusted_comment = "timestamp:1 file:package.tar.gz") const;
  // The signature file's own text.
  std::string sign_text(const fs::path& file, bool prehashed = true,
                        const std::string& trusted_comment = "timestamp:1 file:package.tar.gz") const;

 private:
  fs::path pub_, sec_;
};

// One entry of a package to write.
struct Entry {
  enum class Kind { File, Folder, Symlink, Hardlink, Fifo, Sparse };
  std::string path;
  Kind kind = Kind::File;
  std::string data;    // File, Sparse: contents (Sparse: its first bytes)
  std::string target;  // Symlink, Hardlink: what it points to
  int mode = 0755;
  std::uint64_t size = 0;  // Sparse: the file's whole size
};

inline Entry file(std::string path, std::string data, int mode = 0755) {
  return Entry{std::move(path), Entry::Kind::File, std::move(data), "", mode};
}
inline Entry folder(std::string path) { return Entry{std::move(path), Entry::Kind::Folder, "", "", 0755}; }
inline Entry symlink(std::string path, std::string target) {
  return Entry{std::move(path), Entry::Kind::Symlink, "", std::move(target), 0777};
}
inline Entry hardlink(std::string path, std::string target) {
  return Entry{std::move(path), Entry::Kind::Hardlink, "", std::move(target), 0644};
}
inline Entry fifo(std::string path) { return Entry{std::move(path), Entry::Kind::Fifo, "", "", 0644}; }
// A file of `size` bytes that starts with `data` and is a hole after it: the
// package stores only `data`, whatever the size.
inline Entry sparse(std::string path, std::string data, std::uint64_t size) {
  return Entry{std::move(path), Entry::Kind::Sparse, std::move(data), "", 0755, size};
}

// A program for this machine, as far as its header tells: the running test
// program's ELF header followed by `rest`.
std::string machine_program(const std::string& rest);

void write_tar_gz(const fs::path& path, const std::vector<Entry>& entries);

// The HTTPS file server (https_server.py) serving `root` on 127.0.0.1.
class HttpsServer {
 public:
  HttpsServer(const fs::path& root, const fs::path& certs);
  ~HttpsServer();
  int port() const { return port_; }
  std::string url(const std::string& path) const;
  std::string ca_file() const { return (certs_ / "ca.pem").string(); }

 private:
  fs::path certs_;
  pid_t pid_ = -1;
  int stdin_ = -1;
  int port_ = 0;
};

// A loopback port on which nothing listens.
int closed_port();

}  // namespace hostkit::updater::testing
