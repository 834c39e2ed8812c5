/*
 * Builds what the updater tests need from outside tools and libraries. Key pairs and signatures
 * come from running the minisign tool as a child process with its output discarded, .tar.gz
 * packages are written through libarchive, and base64 uses libsodium. HttpsServer starts the
 * Python server script as a child, reads the port from the first line the script prints, and holds
 * the write end of its stdin until the destructor closes it and terminates the child.
 * machine_program copies the running test binary's ELF header, so a file looks like a program for
 * this machine, and closed_port hands out a loopback port with no listener.
 */
#include "support.h"

#include <archive.h>
#include <archive_entry.h>
#include <netinet/in.h>
#include <signal.h>
#include <sodium.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#if !defined(UPDATER_TEST_SERVER) || !defined(UPDATER_TEST_PYTHON)
#error "UPDATER_TEST_SERVER and UPDATER_TEST_PYTHON must name https_server.py and Python"
#endif

namespace hostkit::updater::testing {

std::string base64(const std::string& bytes) {
  // The encoded length counts a terminating zero: 3 bytes take 4 characters plus 1, so the buffer
  // holds 5 and is cut back to 4 below.
  std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  out.resize(out.size() - 1);  // the terminating zero
  return out;
}

namespace {

// Runs a program with arguments (no shell); throws when it fails.
void run(const std::vector<std::string>& args) {
  // The child builds argv from pointers into args; fork gives it a copy of the parent's memory, so
  // those pointers stay valid until exec.
  pid_t pid = fork();
  if (pid == 0) {
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // Stdout and stderr go to /dev/null to keep the tool's messages out of test output; if
    // /dev/null cannot be opened, the output passes through instead.
    int null = ::open("/dev/null", O_WRONLY);
    if (null >= 0) {
      dup2(null, 1);
      dup2(null, 2);
    }
    // execvp searches PATH for the program. If exec fails, exit status 127 is non-zero, so the
    // parent throws.
    execvp(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // A child ended by a signal and one exiting with a non-zero status both throw; the message names
  // only the program.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error("command failed: " + args[0]);
}

}  // namespace

SigningKey::SigningKey(const fs::path& folder) : pub_(folder / "key.pub"), sec_(folder / "key.sec") {
  fs::create_directories(folder);
  // Generates a fresh pair on each construction: -W gives a key with no password so later signing
  // needs no input, and -f allows overwriting a pair already in the folder.
  run({"minisign", "-G", "-f", "-W", "-p", pub_.string(), "-s", sec_.string()});
}

// Encodes the whole key file, comment line included.
std::string SigningKey::pubkey_base64() const { return base64(read_all(pub_)); }

std::string SigningKey::pubkey_line() const {
  std::istringstream in(read_all(pub_));
  std::string line, last;
  // Keeps the last non-empty line, so a trailing newline or blank lines do not matter; for a file
  // with a comment line and a key line, this is the key line.
  while (std::getline(in, line))
    if (!line.empty()) last = line;
  return last;
}

std::string SigningKey::sign_text(const fs::path& file, bool prehashed, const std::string& trusted_comment) const {
  // The signature is written beside the file as file.minisig, read back and removed, so the folder
  // holds only what the test wrote.
  fs::path sig = file.string() + ".minisig";
  std::vector<std::string> args = {"minisign", "-S", "-s", sec_.string(), "-m", file.string(), "-x", sig.string(),
                                   "-t", trusted_comment};
  // Without -l, minisign writes the pre-hashed form; -l selects the plain legacy form, which signs
  // the file's bytes directly.
  if (!prehashed) args.push_back("-l");
  run(args);
  std::string text = read_all(sig);
  fs::remove(sig);
  return text;
}

std::string SigningKey::sign(const fs::path& file, bool prehashed, const std::string& trusted_comment) const {
  return base64(sign_text(file, prehashed, trusted_comment));
}

// Entries are written in the order given, so a test decides which entry an unpacker meets first,
// for example a link before a file written through it.
void write_tar_gz(const fs::path& path, const std::vector<Entry>& entries) {
  archive* a = archive_write_new();
  archive_write_add_filter_gzip(a);
  archive_write_set_format_pax_restricted(a);
  if (archive_write_open_filename(a, path.c_str()) != ARCHIVE_OK) throw std::runtime_error("cannot write archive");
  for (const auto& e : entries) {
    archive_entry* entry = archive_entry_new();
    archive_entry_set_pathname(entry, e.path.c_str());
    // Permissions are set for every kind, links included; the helper functions in the header
    // choose 0777 for symlinks and 0644 for hard links and fifos.
    archive_entry_set_perm(entry, e.mode);
    switch (e.kind) {
      case Entry::Kind::File:
        archive_entry_set_filetype(entry, AE_IFREG);
        archive_entry_set_size(entry, static_cast<la_int64_t>(e.data.size()));
        break;
      case Entry::Kind::Folder:
        archive_entry_set_filetype(entry, AE_IFDIR);
        break;
      case Entry::Kind::Symlink:
        archive_entry_set_filetype(entry, AE_IFLNK);
        archive_entry_set_symlink(entry, e.target.c_str());
        break;
      // A hard link is a regular-file header with a link target and no size; the data step below
      // skips it because it covers only File and Sparse.
      case Entry::Kind::Hardlink:
        archive_entry_set_filetype(entry, AE_IFREG);
        archive_entry_set_hardlink(entry, e.target.c_str());
        break;
      case Entry::Kind::Fifo:
        archive_entry_set_filetype(entry, AE_IFIFO);
        break;
      // The header gives the whole size, while the sparse map records one data region at offset 0
      // as long as data. For example, 4 bytes of data and size 3 GiB leave everything after byte 4
      // as a hole.
      case Entry::Kind::Sparse:
        archive_entry_set_filetype(entry, AE_IFREG);
        archive_entry_set_size(entry, static_cast<la_int64_t>(e.size));
        archive_entry_sparse_add_entry(entry, 0, static_cast<la_int64_t>(e.data.size()));
        break;
    }
    archive_write_header(a, entry);
    // Empty data is not written, so an entry with no data, such as the header's sparse("...", "",
    // size), writes no bytes before its hole.
    if ((e.kind == Entry::Kind::File || e.kind == Entry::Kind::Sparse) && !e.data.empty())
      archive_write_data(a, e.data.data(), e.data.size());
    if (e.kind == Entry::Kind::Sparse) {
      // The hole goes through the writer too, which skips it.
      static const std::string zeros(1 << 20, '\0');
      // The hole is fed in chunks of up to 1 MiB. With 4 bytes of data and a size of 3 GiB, that
      // is 3071 full chunks and a last one of 1 MiB minus 4 bytes.
      for (std::uint64_t at = e.data.size(); at < e.size;) {
        std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(zeros.size(), e.size - at));
        // A short write throws here; the stream is not freed on that path.
        if (archive_write_data(a, zeros.data(), n) != static_cast<la_ssize_t>(n))
          throw std::runtime_error("cannot write archive");
        at += n;
      }
    }
    archive_entry_free(entry);
  }
  // Closing flushes the gzip trailer; without it the package would be cut short.
  archive_write_close(a);
  archive_write_free(a);
}

std::string machine_program(const std::string& rest) {
  std::ifstream self("/proc/self/exe", std::ios::binary);
  std::string header(64, '\0');  // an ELF header of 64 bits; a 32-bit one is shorter
  self.read(header.data(), static_cast<std::streamsize>(header.size()));
  // !self also catches a binary shorter than 64 bytes; the magic check makes a non-ELF test
  // program throw instead of producing a plausible-looking header.
  if (!self || header.compare(0, 4, "\x7f" "ELF") != 0) throw std::runtime_error("cannot read this program's header");
  // The result is the 64 header bytes followed by rest, so "0.1.4" gives 69 bytes.
  return header + rest;
}

HttpsServer::HttpsServer(const fs::path& root, const fs::path& certs) : certs_(certs) {
  int in_pipe[2], out_pipe[2];
  // in_pipe becomes the server's stdin and out_pipe carries its stdout back to this process.
  if (pipe(in_pipe) != 0 || pipe(out_pipe) != 0) throw std::runtime_error("pipe failed");
  pid_ = fork();
  if (pid_ == 0) {
    dup2(in_pipe[0], 0);
    dup2(out_pipe[1], 1);
    close(in_pipe[1]);
    close(out_pipe[0]);
    execl(UPDATER_TEST_PYTHON, UPDATER_TEST_PYTHON, UPDATER_TEST_SERVER, root.c_str(), certs.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(in_pipe[0]);
  close(out_pipe[1]);
  // The write end of the server's stdin stays open for the object's lifetime and is closed only in
  // the destructor.
  stdin_ = in_pipe[1];
  FILE* out = fdopen(out_pipe[0], "r");
  char line[64] = {0};
  // If exec failed, the child exits with 127 and its stdout closes, so fgets meets end of file and
  // the constructor throws. The first line must read "PORT n".
  if (!out || !fgets(line, sizeof line, out) || std::sscanf(line, "PORT %d", &port_) != 1)
    throw std::runtime_error("the test HTTPS server did not start");
  // Only the first line is read; fclose also closes out_pipe's read end.
  fclose(out);
}

// Closes the server's stdin first, then sends SIGTERM and waits so the child is reaped; if the
// constructor threw, no destructor runs.
HttpsServer::~HttpsServer() {
  if (stdin_ >= 0) close(stdin_);
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
}

std::string HttpsServer::url(const std::string& path) const {
  return "https://127.0.0.1:" + std::to_string(port_) + "/" + path;
}

int closed_port() {
  int s = socket(AF_INET, SOCK_STREAM, 0);
  // The zero-initialised port asks the kernel to pick a free one, and getsockname reads back which
  // one it chose.
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len);
  int port = ntohs(addr.sin_port);
  close(s);  // bound, never listened on, now free: connections are refused
  return port;
}

}  // namespace hostkit::updater::testing
