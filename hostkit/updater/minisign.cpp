#include "minisign.h"

#include <sodium.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

namespace hostkit::updater {

namespace {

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
  if (!bytes) return text;
  std::string decoded(bytes->begin(), bytes->end());
  return starts_with(decoded, "untrusted comment:") ? decoded : text;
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
    for (const auto& l : lines_of(content))
      if (!trim(l).empty() && !starts_with(trim(l), "untrusted comment:")) key_line = trim(l);
  }
  auto bytes = from_base64(key_line);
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
  for (const auto& l : lines_of(file_text(trim(text))))
    if (!trim(l).empty()) lines.push_back(l);
  if (lines.size() != 4 || !starts_with(lines[0], "untrusted comment:") ||
      !starts_with(lines[2], "trusted comment: "))
    return fail("the update's signature is not a minisign signature");
  auto sig = from_base64(trim(lines[1]));
  auto global = from_base64(trim(lines[3]));
  if (!sig || sig->size() != 74 || !global || global->size() != 64)
    return fail("the update's signature is not a minisign signature");
  Signature s;
  if ((*sig)[0] == 'E' && (*sig)[1] == 'd') s.prehashed = false;
  else if ((*sig)[0] == 'E' && (*sig)[1] == 'D') s.prehashed = true;
  else return fail("the update's signature uses an unknown algorithm");
  std::memcpy(s.key_id.data(), sig->data() + 2, 8);
  std::memcpy(s.signature.data(), sig->data() + 10, 64);
  s.trusted_comment = lines[2].substr(std::strlen("trusted comment: "));
  std::memcpy(s.global_signature.data(), global->data(), 64);
  return s;
}

std::string verify_file(const std::string& path, const Signature& sig, const PublicKey& key) {
  if (sodium_init() < 0) return "the cryptography library could not start";
  if (sig.key_id != key.key_id) return "the update is signed with another key than this application's";
  std::ifstream in(path, std::ios::binary);
  if (!in) return "the downloaded update cannot be read";
  bool ok = false;
  if (sig.prehashed) {
    crypto_generichash_state state;
    crypto_generichash_init(&state, nullptr, 0, crypto_generichash_BYTES_MAX);
    std::vector<char> buf(1 << 16);
    while (in.read(buf.data(), buf.size()) || in.gcount() > 0)
      crypto_generichash_update(&state, reinterpret_cast<unsigned char*>(buf.data()), in.gcount());
    if (in.bad()) return "the downloaded update cannot be read";
    unsigned char digest[crypto_generichash_BYTES_MAX];
    crypto_generichash_final(&state, digest, sizeof digest);
    ok = crypto_sign_verify_detached(sig.signature.data(), digest, sizeof digest, key.key.data()) == 0;
  } else {
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return "the downloaded update cannot be read";
    ok = crypto_sign_verify_detached(sig.signature.data(), bytes.data(), bytes.size(), key.key.data()) == 0;
  }
  if (!ok) return "the update's signature does not match the downloaded file";
  std::vector<unsigned char> global(sig.signature.begin(), sig.signature.end());
  global.insert(global.end(), sig.trusted_comment.begin(), sig.trusted_comment.end());
  if (crypto_sign_verify_detached(sig.global_signature.data(), global.data(), global.size(), key.key.data()) != 0)
    return "the update's signature has a trusted comment that does not verify";
  return "";
}

}  // namespace hostkit::updater
