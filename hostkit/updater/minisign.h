// Verification of minisign signatures (Ed25519 through libsodium), in both
// forms: the plain one over the file's bytes ("Ed") and the pre-hashed one
// over the file's BLAKE2b-512 digest ("ED"). The signature's key id must be
// the key's, and the trusted comment's own signature must verify too. Neither
// form holds the file in memory: the pre-hashed one is read in pieces, the
// plain one is mapped.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace hostkit::updater {

struct PublicKey {
  std::array<unsigned char, 8> key_id{};
  std::array<unsigned char, 32> key{};
};

struct Signature {
  bool prehashed = false;  // "ED": the signature covers the BLAKE2b-512 digest
  std::array<unsigned char, 8> key_id{};
  std::array<unsigned char, 64> signature{};
  std::string trusted_comment;
  std::array<unsigned char, 64> global_signature{};  // over signature + trusted comment
};

// Reads a public key given as base64 text of a minisign public-key file (a
// comment line and the key line), or as the key line itself. Nothing, with
// `error` set, when it is neither.
std::optional<PublicKey> parse_public_key(const std::string& text, std::string* error);

// Reads a signature given as base64 text of a minisign signature file, or as
// the file's text itself.
std::optional<Signature> parse_signature(const std::string& text, std::string* error);

// Checks that the signature is made with the key and that its trusted comment
// is the one signed, without the file. Answers "" or why not.
std::string verify_trusted_comment(const Signature& sig, const PublicKey& key);

// Checks the file at `path` against the signature and the key, the trusted
// comment included. Answers "" when everything verifies, otherwise why not.
std::string verify_file(const std::string& path, const Signature& sig, const PublicKey& key);

// The values of the fields "name:value" in the trusted comment, whose fields
// are separated by blanks or tabs, in their order ("timestamp:1 version:1.2.3"
// has the value "1.2.3" for "version").
std::vector<std::string> trusted_comment_values(const Signature& sig, const std::string& name);

}  // namespace hostkit::updater
