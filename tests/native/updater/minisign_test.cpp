// Signatures made by the minisign tool with the test's own key pairs.
#include "updater/minisign.h"

#include <gtest/gtest.h>

#include "support.h"

namespace hostkit::updater {
namespace {

using namespace testing;

// Fixture for the minisign parsing and verification tests. Its folder and key pairs are made once
// for the whole suite, since each SigningKey runs the minisign tool, so each test gives its files
// distinct names in the one shared folder.
class Minisign : public ::testing::Test {
 protected:
  // key_ signs what must verify; other_ is a second, unrelated pair whose signatures must be
  // refused when checked against key_'s public key.
  static void SetUpTestSuite() {
    dir_ = new TempDir;
    key_ = new SigningKey(dir_->path() / "release");
    other_ = new SigningKey(dir_->path() / "other");
  }
  // Deleted in reverse order of creation: the keys first, then the folder that holds them.
  static void TearDownTestSuite() {
    delete other_;
    delete key_;
    delete dir_;
  }

  // Returns the full path as a string, the form in which SigningKey::sign and verify_file are
  // called below.
  std::string file(const std::string& name, const std::string& bytes) {
    std::string path = *dir_ / name;
    write_all(path, bytes);
    return path;
  }

  // A parse failure is recorded as a test failure carrying the parser's error, and an empty
  // PublicKey is returned so the test still reaches its own assertions.
  PublicKey public_key(const SigningKey& k) {
    std::string error;
    auto key = parse_public_key(k.pubkey_base64(), &error);
    EXPECT_TRUE(key) << error;
    return key.value_or(PublicKey{});
  }

  // Works the same way as public_key; tests pass it both the base64 text from sign and the raw
  // file text from sign_text.
  Signature signature(const std::string& text) {
    std::string error;
    auto sig = parse_signature(text, &error);
    EXPECT_TRUE(sig) << error;
    return sig.value_or(Signature{});
  }

  static TempDir* dir_;
  static SigningKey* key_;
  static SigningKey* other_;
};

TempDir* Minisign::dir_ = nullptr;
SigningKey* Minisign::key_ = nullptr;
SigningKey* Minisign::other_ = nullptr;

TEST_F(Minisign, PlainAndPrehashedSignaturesVerify) {
  std::string path = file("package.tar.gz", std::string(200000, 'x') + "end");
  // Both forms are signed from the same file and key. For each, the prehashed flag and trusted
  // comment must come back unchanged, and verify_file must answer an empty string, which means the
  // signature was accepted.
  for (bool prehashed : {true, false}) {
    Signature sig = signature(key_->sign(path, prehashed, "timestamp:5 file:package.tar.gz"));
    EXPECT_EQ(sig.prehashed, prehashed);
    EXPECT_EQ(sig.trusted_comment, "timestamp:5 file:package.tar.gz");
    EXPECT_EQ(verify_file(path, sig, public_key(*key_)), "") << "prehashed " << prehashed;
  }
}

TEST_F(Minisign, KeyAsFileOrKeyLineAndSignatureAsBase64OrText) {
  std::string path = file("forms.bin", "forms");
  std::string error;
  // pubkey_line is only the last non-empty line of the key file, without its comment line, and it
  // must parse to the same key bytes and key id as the whole base64 file.
  auto from_line = parse_public_key(key_->pubkey_line(), &error);
  ASSERT_TRUE(from_line) << error;
  EXPECT_EQ(from_line->key, public_key(*key_).key);
  EXPECT_EQ(from_line->key_id, public_key(*key_).key_id);
  // sign_text gives the signature file's own text rather than base64, so this also checks that
  // parse_signature accepts that form.
  EXPECT_EQ(verify_file(path, signature(key_->sign_text(path)), *from_line), "");
}

TEST_F(Minisign, RefusedSignatures) {
  std::string path = file("refused.tar.gz", "the package's bytes");
  std::string other_path = file("other.tar.gz", "another package");
  PublicKey key = public_key(*key_);

  std::string tampered_path = file("tampered.tar.gz", "the package's bytes");
  // good signs path while tampered_path still holds the same bytes; the next line then changes its
  // last character.
  std::string good = key_->sign(path);
  write_all(tampered_path, "the package's bytez");

  // A forged key id: another key's signature claiming to be this key's.
  Signature forged = signature(other_->sign(path));
  // With the key id copied from key, the key ids agree, so the signature check itself has to
  // refuse it. That is why this case expects "does not match" rather than "another key".
  forged.key_id = key.key_id;

  // A trusted comment changed after signing.
  std::string text = key_->sign_text(path, true, "timestamp:1 file:refused.tar.gz");
  auto at = text.find("file:refused");
  // "file:refused" is 12 characters and is replaced by 12, so the text keeps its layout and still
  // parses; only the trusted comment's content differs from what was signed.
  text.replace(at, 12, "file:REFUSED");

  struct Case {
    const char* name;
    std::string file;
    Signature sig;
    const char* error_part;
  } cases[] = {
      {"signed with another key", path, signature(other_->sign(path)), "another key"},
      {"signed with another key, plain form", path, signature(other_->sign(path, false)), "another key"},
      {"tampered file", tampered_path, signature(good), "does not match"},
      {"signature for another file", path, signature(key_->sign(other_path)), "does not match"},
      {"plain signature for another file", path, signature(key_->sign(other_path, false)), "does not match"},
      {"forged key id", path, forged, "does not match"},
      {"changed trusted comment", path, signature(text), "trusted comment"},
  };
  for (const auto& c : cases) {
    std::string error = verify_file(c.file, c.sig, key);
    EXPECT_NE(error.find(c.error_part), std::string::npos) << c.name << ": " << error;
  }
}

TEST_F(Minisign, UnreadableKeysAndSignatures) {
  std::string error;
  // Each input must be refused with a non-empty reason: an empty string, text that is not base64,
  // and two well-formed base64 strings that do not decode to a usable key.
  for (const char* key : {"", "not base64 !", "c2hvcnQ=", "RWQAAAAAAAAAAAAA"}) {
    EXPECT_FALSE(parse_public_key(key, &error)) << key;
    EXPECT_NE(error, "");
  }
  // A signature's key line given as a public key has the wrong length.
  std::string path = file("sig-as-key", "x");
  std::string sig_text = key_->sign_text(path);
  EXPECT_FALSE(parse_public_key(sig_text, &error));

  // Drops the untrusted comment line, so the text starts at the signature line.
  std::string second_line = sig_text.substr(sig_text.find('\n') + 1);
  // Keeps only what comes before the trusted comment line, so the trusted comment and its
  // signature are missing.
  std::string no_trusted = sig_text.substr(0, sig_text.find("trusted comment:"));
  std::string unknown_alg = sig_text;
  unknown_alg[sig_text.find('\n') + 1] = 'A';  // "RW..." becomes "AW...": not "Ed"/"ED"
  // The last input is valid base64 but holds text where the signature line belongs, so it must be
  // refused for its content, not its encoding.
  for (const std::string& text : {std::string(), std::string("garbage"), second_line, no_trusted, unknown_alg,
                                  base64("untrusted comment: x\nnot a signature\n")}) {
    EXPECT_FALSE(parse_signature(text, &error)) << text;
    EXPECT_NE(error, "");
  }
}

}  // namespace
}  // namespace hostkit::updater
