// The updater end to end against an HTTPS server on loopback whose test
// authority only this test trusts, with packages signed by the test's keys.
#include "updater/updater.h"

#include <sys/stat.h>

#include <cstdlib>

#include <gtest/gtest.h>

#include "support.h"

namespace hostkit::updater {
namespace {

using namespace testing;

const char* kOld = "#!/bin/sh\necho 0.1.4\n";
const char* kNew = "#!/bin/sh\necho 0.2.0\n";

class Updater : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    shared_ = new TempDir;
    fs::create_directory(shared_->path() / "www");
    server_ = new HttpsServer(shared_->path() / "www", shared_->path() / "certs");
    key_ = new SigningKey(shared_->path() / "release-key");
    other_ = new SigningKey(shared_->path() / "other-key");
  }
  static void TearDownTestSuite() {
    delete other_;
    delete key_;
    delete server_;
    delete shared_;
  }

  void SetUp() override {
    fs::create_directory(dir_.path() / "app");
    fs::create_directory(dir_.path() / "tmp");
    exe_ = dir_ / "app/TQ-Orvane";
    write_all(exe_, kOld);
    chmod(exe_.c_str(), 0751);
    old_tmpdir_ = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "";
    setenv("TMPDIR", (dir_ / "tmp").c_str(), 1);
    settings_.endpoints = {server_->url(name("feed.json"))};
    settings_.pubkey = key_->pubkey_base64();
    settings_.current_version = "0.1.4";
    settings_.platform = "linux-x86_64";
    settings_.executable = exe_;
    settings_.http.ca_file = server_->ca_file();
  }
  void TearDown() override {
    if (old_tmpdir_.empty()) unsetenv("TMPDIR");
    else setenv("TMPDIR", old_tmpdir_.c_str(), 1);
  }

  // A name on the server for this test alone.
  std::string name(const std::string& base) const {
    return std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" + base;
  }
  fs::path www(const std::string& served) const { return shared_->path() / "www" / served; }

  // Serves a package and a feed offering it; answers the package's name.
  std::string publish(const std::vector<Entry>& entries, const std::string& version = "0.2.0") {
    std::string package = name("package.tar.gz");
    write_tar_gz(www(package), entries);
    publish_feed(version, server_->url(package), key_->sign(www(package)));
    return package;
  }
  void publish_feed(const std::string& version, const std::string& url, const std::string& signature) {
    write_all(www(name("feed.json")), R"({"version":")" + version + R"(","notes":"Faster.","pub_date":"2026-12-01",)" +
                                          R"("platforms":{"linux-x86_64":{"url":")" + url + R"(","signature":")" +
                                          signature + R"("}}})");
  }

  Release checked() {
    std::string error;
    auto release = check_for_update(settings_, &error);
    EXPECT_TRUE(release) << error;
    return release.value_or(Release{});
  }

  void expect_untouched(const std::string& why) {
    EXPECT_EQ(read_all(exe_), kOld) << why;
    struct stat st{};
    stat(exe_.c_str(), &st);
    EXPECT_EQ(st.st_mode & 07777, 0751u) << why;
    EXPECT_EQ(list_names(dir_.path() / "app"), std::vector<std::string>{"TQ-Orvane"}) << why;
    EXPECT_EQ(list_names(dir_.path() / "tmp"), std::vector<std::string>{}) << why << ": download left behind";
  }

  static TempDir* shared_;
  static HttpsServer* server_;
  static SigningKey* key_;
  static SigningKey* other_;
  TempDir dir_;
  std::string exe_;
  std::string old_tmpdir_;
  UpdaterSettings settings_;
};

TempDir* Updater::shared_ = nullptr;
HttpsServer* Updater::server_ = nullptr;
SigningKey* Updater::key_ = nullptr;
SigningKey* Updater::other_ = nullptr;

TEST_F(Updater, CheckFindsANewerRelease) {
  publish({file("TQ-Orvane", kNew)});
  Release r = checked();
  EXPECT_EQ(r.version, "0.2.0");
  EXPECT_EQ(r.notes, "Faster.");
  EXPECT_EQ(r.pub_date, "2026-12-01");
  EXPECT_EQ(r.url, server_->url(name("package.tar.gz")));
}

TEST_F(Updater, CheckAnswersNothingForTheSameOrAnOlderVersion) {
  for (const char* version : {"0.1.4", "0.1.3", "0.1.4-rc.2"}) {
    publish({file("TQ-Orvane", kNew)}, version);
    std::string error = "stale";
    EXPECT_FALSE(check_for_update(settings_, &error)) << version;
    EXPECT_EQ(error, "") << version;
  }
}

TEST_F(Updater, CheckFailuresAnswerNothingWithAReason) {
  write_all(www(name("broken.json")), "{\"version\": ");
  struct Case {
    const char* name;
    std::string endpoint;
    std::string ca_file;
  } cases[] = {
      {"unreachable feed", "https://127.0.0.1:" + std::to_string(closed_port()) + "/latest.json", server_->ca_file()},
      {"malformed feed", server_->url(name("broken.json")), server_->ca_file()},
      {"missing feed", server_->url(name("absent.json")), server_->ca_file()},
      {"plain HTTP", "http://127.0.0.1:" + std::to_string(server_->port()) + "/x.json", server_->ca_file()},
      // Without the test's authority the system's trust store decides, and it
      // does not trust the test server.
      {"untrusted server", server_->url(name("broken.json")), ""},
  };
  for (const auto& c : cases) {
    settings_.endpoints = {c.endpoint};
    settings_.http.ca_file = c.ca_file;
    std::string error;
    EXPECT_FALSE(check_for_update(settings_, &error)) << c.name;
    EXPECT_NE(error, "") << c.name;
  }
}

TEST_F(Updater, DownloadAndInstallReportsProgressAndReplacesTheExecutable) {
  std::string big(300000, '#');  // several pieces
  std::string package = publish({file("TQ-Orvane", std::string(kNew) + "# " + big + "\n", 0700)});
  auto size = fs::file_size(www(package));
  std::vector<std::string> events;
  std::optional<std::uint64_t> announced;
  std::uint64_t received = 0;
  InstallProgress progress;
  progress.started = [&](std::optional<std::uint64_t> length) {
    events.push_back("started");
    announced = length;
  };
  progress.received = [&](std::size_t n) {
    if (events.back() != "received") events.push_back("received");
    received += n;
  };
  progress.finished = [&] { events.push_back("finished"); };

  ASSERT_EQ(download_and_install(settings_, checked(), progress), "");
  EXPECT_EQ(events, (std::vector<std::string>{"started", "received", "finished"}));
  EXPECT_EQ(announced, size);
  EXPECT_EQ(received, size);
  EXPECT_EQ(read_all(exe_).rfind(kNew, 0), 0u);
  struct stat st{};
  stat(exe_.c_str(), &st);
  EXPECT_EQ(st.st_mode & 07777, 0751u);
  EXPECT_EQ(list_names(dir_.path() / "app"), std::vector<std::string>{"TQ-Orvane"});
  EXPECT_EQ(list_names(dir_.path() / "tmp"), std::vector<std::string>{});
}

TEST_F(Updater, PlainSignaturesInstallToo) {
  std::string package = name("plain.tar.gz");
  write_tar_gz(www(package), {file("TQ-Orvane", kNew)});
  publish_feed("0.2.0", server_->url(package), key_->sign(www(package), false));
  ASSERT_EQ(download_and_install(settings_, checked(), {}), "");
  EXPECT_EQ(read_all(exe_), kNew);
}

TEST_F(Updater, DownloadThenInstallInTwoSteps) {
  publish({file("TQ-Orvane", kNew)});
  Release r = checked();
  std::string path;
  ASSERT_EQ(download_update(settings_, r, {}, &path), "");
  EXPECT_EQ(read_all(exe_), kOld) << "a download installs nothing";
  ASSERT_EQ(install_update(settings_, r, path), "");
  EXPECT_EQ(read_all(exe_), kNew);
  // The downloaded package is checked again before it is installed.
  write_all(exe_, kOld);
  write_tar_gz(path, {file("TQ-Orvane", "#!/bin/sh\necho swapped\n")});
  EXPECT_NE(install_update(settings_, r, path).find("does not match"), std::string::npos);
  EXPECT_EQ(read_all(exe_), kOld);
  fs::remove(path);
}

TEST_F(Updater, RefusedPackagesLeaveTheExecutableUntouched) {
  std::string good = name("good.tar.gz");
  write_tar_gz(www(good), {file("TQ-Orvane", kNew)});
  std::string tampered = name("tampered.tar.gz");
  write_tar_gz(www(tampered), {file("TQ-Orvane", kNew)});
  std::string tampered_signature = key_->sign(www(tampered));
  write_tar_gz(www(tampered), {file("TQ-Orvane", "#!/bin/sh\necho evil\n")});
  std::string escaping = name("escaping.tar.gz");
  write_tar_gz(www(escaping), {file("TQ-Orvane", kNew), file("../../escaped", "x")});

  struct Case {
    const char* name;
    std::string url;
    std::string signature;
    const char* error_part;
  } cases[] = {
      {"signed with another key", server_->url(good), other_->sign(www(good)), "another key"},
      {"tampered archive", server_->url(tampered), tampered_signature, "does not match"},
      {"truncated download", server_->url(good) + "?truncate", key_->sign(www(good)), "ended before"},
      {"signature for another file", server_->url(good), key_->sign(www(tampered)), "does not match"},
      {"archive path escaping its folder", server_->url(escaping), key_->sign(www(escaping)), "outside its folder"},
      {"missing package", server_->url(name("absent.tar.gz")), key_->sign(www(good)), "404"},
  };
  for (const auto& c : cases) {
    publish_feed("0.2.0", c.url, c.signature);
    std::string error = download_and_install(settings_, checked(), {});
    EXPECT_NE(error.find(c.error_part), std::string::npos) << c.name << ": " << error;
    expect_untouched(c.name);
  }
  EXPECT_FALSE(fs::exists(dir_.path() / "escaped"));
}

TEST_F(Updater, NothingOfferedOrDownloadedWithoutAUsableKey) {
  publish({file("TQ-Orvane", kNew)});
  Release r = checked();
  for (const char* key : {"", "not a key"}) {
    settings_.pubkey = key;
    std::string error;
    EXPECT_FALSE(check_for_update(settings_, &error)) << key;
    EXPECT_NE(error.find("public key"), std::string::npos) << error;
    EXPECT_NE(download_and_install(settings_, r, {}).find("public key"), std::string::npos) << key;
    expect_untouched("no key");
  }
}

}  // namespace
}  // namespace hostkit::updater
