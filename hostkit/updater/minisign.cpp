/*
 * Parses minisign public keys and signatures, given either as their file text or as base64 of that
 * text, and checks files against them with libsodium. parse_public_key and parse_signature turn
 * text into PublicKey and Signature. verify_trusted_comment compares key ids and checks the global
 * signature. verify_file also checks the detached Ed25519 signature over the file's bytes or their
 * BLAKE2b-512 digest, and then the trusted comment. parse_public_key and both verifying functions
 * call sodium_init before they use the library.
 */
#include "minisign.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <vector>

namespace hostkit::updater {

namespace {

// Decodes standard base64, skipping blanks and line ends, and fails unless the whole text is
// consumed. The buffer of size/4*3+3 bytes holds any result: 56 characters decode to at most 42
// bytes, in a 45-byte buffer.
std::optional<std::vector<unsigned char>> from_base64(const std::string& text) {
  std::vector<unsigned char> out(text.size() / 4 * 3 + 3);
  size_t len = 0;
  const char* end = nullptr;
  if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), " \t\r\n", &len, &end,
                        sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size())
    return std::nullopt;
  out.resize(len);
  return out;
}

std::string trim(const std::string& s) {
  auto b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return "";
  auto e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

// A trailing carriage return is dropped, so a file with CRLF line ends gives the same lines as one
// with LF.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

bool starts_with(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// A text that is base64 of a minisign file is decoded; any other text is
// taken as it is.
std::string file_text(const std::string& text) {
  if (starts_with(text, "untrusted comment:")) return text;
  auto bytes = from_base64(text);
  // Text that is not base64, or that decodes to something other than a minisign file, is returned
  // unchanged, so the caller's own format check reports it.
  if (!bytes) return text;
  std::string decoded(bytes->begin(), bytes->end());
  return starts_with(decoded, "untrusted comment:") ? decoded : text;
}

// Closes the descriptor on every return path of verify_file, including the early error returns.
struct FileHandle {
  int fd;
  ~FileHandle() {
    if (fd >= 0) ::close(fd);
  }
};

// The pre-hashed form: the file's BLAKE2b-512 digest, read in pieces.
std::optional<bool> verify_prehashed(int fd, const Signature& sig, const PublicKey& key) {
  crypto_generichash_state state;
  // No hashing key, and a 64-byte output, which makes this BLAKE2b-512.
  crypto_generichash_init(&state, nullptr, 0, crypto_generichash_BYTES_MAX);
  std::vector<unsigned char> buf(1 << 16);
  for (;;) {
    // Reads from the descriptor's current offset, which is the file's start because verify_file
    // has just opened it.
    ssize_t n = ::read(fd, buf.data(), buf.size());
    if (n < 0 && errno == EINTR) continue;
    // A read error gives nothing, which verify_file reports as an unreadable file, not as a
    // signature mismatch.
    if (n < 0) return std::nullopt;
    if (n == 0) break;
    crypto_generichash_update(&state, buf.data(), static_cast<std::size_t>(n));
  }
  unsigned char digest[crypto_generichash_BYTES_MAX];
  crypto_generichash_final(&state, digest, sizeof digest);
  return crypto_sign_verify_detached(sig.signature.data(), digest, sizeof digest, key.key.data()) == 0;
}

// The plain form signs the whole file as one message, which Ed25519 takes in
// one piece. The file is mapped rather than read: its pages come from the
// page cache as the hash reaches them, and nothing of it is copied into this
// process's own memory.
std::optional<bool> verify_plain(int fd, const Signature& sig, const PublicKey& key) {
  struct stat st{};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  // A zero-length mapping fails, so an empty file is checked as an empty message; the pointer only
  // has to be valid.
  if (st.st_size == 0) {
    static const unsigned char nothing = 0;
    return crypto_sign_verify_detached(sig.signature.data(), &nothing, 0, key.key.data()) == 0;
  }
  // On a 32-bit build, a file larger than SIZE_MAX cannot be mapped in one piece and counts as
  // unreadable.
  if (static_cast<std::uintmax_t>(st.st_size) > SIZE_MAX) return std::nullopt;
  const auto size = static_cast<std::size_t>(st.st_size);
  void* map = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  if (map == MAP_FAILED) return std::nullopt;
  ::madvise(map, size, MADV_SEQUENTIAL);
  bool ok = crypto_sign_verify_detached(sig.signature.data(), static_cast<const unsigned char*>(map), size,
                                        key.key.data()) == 0;
  ::munmap(map, size);
  return ok;
}

}  // namespace

std::optional<PublicKey> parse_public_key(const std::string& text, std::string* error) {
  if (sodium_init() < 0) {
    if (error) *error = "the cryptography library could not start";
    return std::nullopt;
  }
  std::string content = file_text(trim(text));
  std::string key_line = content;
  if (starts_with(content, "untrusted comment:")) {
    key_line.clear();
    // The last non-empty line that is not a comment is taken as the key line.
    for (const auto& l : lines_of(content))
      if (!trim(l).empty() && !starts_with(trim(l), "untrusted comment:")) key_line = trim(l);
  }
  auto bytes = from_base64(key_line);
  // A key decodes to "Ed", an 8-byte key id and a 32-byte key: 2 + 8 + 32 = 42 bytes.
  if (!bytes || bytes->size() != 42 || (*bytes)[0] != 'E' || (*bytes)[1] != 'd') {
    if (error) *error = "the updater's public key is not a minisign public key";
    return std::nullopt;
  }
  PublicKey key;
  std::memcpy(key.key_id.data(), bytes->data() + 2, 8);
  std::memcpy(key.key.data(), bytes->data() + 10, 32);
  return key;
}

std::optional<Signature> parse_signature(const std::string& text, std::string* error) {
  auto fail = [&](const char* why) -> std::optional<Signature> {
    if (error) *error = why;
    return std::nullopt;
  };
  std::vector<std::string> lines;
  // Blank lines are dropped first, so exactly four lines must remain: the comment, the signature,
  // the trusted comment and the global signature.
  for (const auto& l : lines_of(file_text(trim(text))))
    if (!trim(l).empty()) lines.push_back(l);
  if (lines.size() != 4 || !starts_with(lines[0], "untrusted comment:") ||
      !starts_with(lines[2], "trusted comment: "))
    return fail("the update's signature is not a minisign signature");
  auto sig = from_base64(trim(lines[1]));
  auto global = from_base64(trim(lines[3]));
  // The signature line decodes to 2 algorithm bytes, an 8-byte key id and 64 signature bytes, 74
  // in all. The global signature is the bare 64 bytes.
  if (!sig || sig->size() != 74 || !global || global->size() != 64)
    return fail("the update's signature is not a minisign signature");
  Signature s;
  if ((*sig)[0] == 'E' && (*sig)[1] == 'd') s.prehashed = false;
  else if ((*sig)[0] == 'E' && (*sig)[1] == 'D') s.prehashed = true;
  else return fail("the update's signature uses an unknown algorithm");
  std::memcpy(s.key_id.data(), sig->data() + 2, 8);
  std::memcpy(s.signature.data(), sig->data() + 10, 64);
  // Everything after the prefix is kept exactly as written, because those are the bytes the global
  // signature covers.
  s.trusted_comment = lines[2].substr(std::strlen("trusted comment: "));
  std::memcpy(s.global_signature.data(), global->data(), 64);
  return s;
}

std::string verify_trusted_comment(const Signature& sig, const PublicKey& key) {
  if (sodium_init() < 0) return "the cryptography library could not start";
  // The key ids are compared before anything is verified, so a package signed with another key
  // gets its own message.
  if (sig.key_id != key.key_id) return "the update is signed with another key than this application's";
  // The signed message is the 64 signature bytes followed by the trusted comment's bytes.
  std::vector<unsigned char> global(sig.signature.begin(), sig.signature.end());
  global.insert(global.end(), sig.trusted_comment.begin(), sig.trusted_comment.end());
  if (crypto_sign_verify_detached(sig.global_signature.data(), global.data(), global.size(), key.key.data()) != 0)
    return "the update's signature has a trusted comment that does not verify";
  return "";
}

std::string verify_file(const std::string& path, const Signature& sig, const PublicKey& key) {
  if (sodium_init() < 0) return "the cryptography library could not start";
  if (sig.key_id != key.key_id) return "the update is signed with another key than this application's";
  FileHandle file{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
  if (file.fd < 0) return "the downloaded update cannot be read";
  std::optional<bool> ok = sig.prehashed ? verify_prehashed(file.fd, sig, key) : verify_plain(file.fd, sig, key);
  if (!ok) return "the downloaded update cannot be read";
  if (!*ok) return "the update's signature does not match the downloaded file";
  // The trusted comment is checked again only after the file matches, so this answer covers both
  // checks.
  return verify_trusted_comment(sig, key);
}

std::vector<std::string> trusted_comment_values(const Signature& sig, const std::string& name) {
  std::vector<std::string> values;
  const std::string prefix = name + ":";
  const std::string& comment = sig.trusted_comment;
  std::string::size_type at = 0;
  while ((at = comment.find_first_not_of(" \t", at)) != std::string::npos) {
    auto end = comment.find_first_of(" \t", at);
    std::string field = comment.substr(at, end == std::string::npos ? std::string::npos : end - at);
    // Each field with the prefix adds a value, which may be empty ("version:" gives ""). A field
    // that is repeated gives several values.
    if (starts_with(field, prefix.c_str())) values.push_back(field.substr(prefix.size()));
    // When no blank follows the field, end is npos, and the next find_first_not_of from npos ends
    // the loop.
    at = end;
  }
  return values;
}

}  // namespace hostkit::updater
