// The updater end to end against an HTTPS server on loopback whose test
// authority only this test trusts, with packages signed by the test's keys.
#include "updater/updater.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include <gtest/gtest.h>

#include "support.h"

namespace hostkit::updater {
namespace {

using namespace testing;

// Both are this test program's ELF header followed by a version string, so a test can tell old
// from new by content alone. They are built during static initialisation, before any test runs.
const std::string kOld = machine_program("0.1.4");
const std::string kNew = machine_program("0.2.0");

// End-to-end fixture. The server, the keys and the folder the server serves are made once per
// suite. Each test has its own dir_ holding app/ with the executable and tmp/ as TMPDIR. Files on
// the server are named with the test's name as a prefix, so tests never overwrite each other's
// files.
class Updater : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    shared_ = new TempDir;
    fs::create_directory(shared_->path() / "www");
    // The www folder must exist before the server starts serving it; certs is the folder whose
    // ca.pem ca_file() names.
    server_ = new HttpsServer(shared_->path() / "www", shared_->path() / "certs");
    key_ = new SigningKey(shared_->path() / "release-key");
    other_ = new SigningKey(shared_->path() / "other-key");
  }
  // The server is stopped before the shared folder it serves from is deleted.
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
    // The unusual mode 0751 lets tests check that an install keeps the existing executable's mode
    // rather than the package's.
    chmod(exe_.c_str(), 0751);
    // An unset TMPDIR and an empty one are both saved as empty, and TearDown restores both as
    // unset.
    old_tmpdir_ = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "";
    // Tests list tmp to find downloads left behind, so the updater's temporary files are expected
    // to land in TMPDIR.
    setenv("TMPDIR", (dir_ / "tmp").c_str(), 1);
    settings_.endpoints = {server_->url(name("feed.json"))};
    settings_.pubkey = key_->pubkey_base64();
    settings_.current_version = "0.1.4";
    settings_.platform = "linux-x86_64";
    settings_.executable = exe_;
    // The test authority's certificate must be given, since the system's trust store does not
    // trust the test server; CheckFailuresAnswerNothingWithAReason relies on that.
    settings_.http.ca_file = server_->ca_file();
  }
  void TearDown() override {
    if (old_tmpdir_.empty()) unsetenv("TMPDIR");
    else setenv("TMPDIR", old_tmpdir_.c_str(), 1);
  }

  // A name on the server for this test alone.
  std::string name(const std::string& base) const {
    // In CheckFindsANewerRelease, "feed.json" becomes "CheckFindsANewerRelease-feed.json".
    return std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" + base;
  }
  fs::path www(const std::string& served) const { return shared_->path() / "www" / served; }

  // Base64 text of the package's signature as released: its trusted comment
  // names the version it is signed as.
  static std::string signed_as(const fs::path& package, const std::string& version = "0.2.0",
                               bool prehashed = true) {
    // With the defaults, the trusted comment is "timestamp:1 file:package.tar.gz version:0.2.0";
    // the updater checks the version field against the feed's offered version.
    return key_->sign(package, prehashed, "timestamp:1 file:package.tar.gz version:" + version);
  }

  // Serves a package and a feed offering it; answers the package's name.
  std::string publish(const std::vector<Entry>& entries, const std::string& version = "0.2.0") {
    // The package is written first, then signed from the served file, then offered in the feed; a
    // later publish in the same test replaces the feed, so only the last offer counts.
    std::string package = name("package.tar.gz");
    write_tar_gz(www(package), entries);
    publish_feed(version, server_->url(package), signed_as(www(package), version));
    return package;
  }
  void publish_feed(const std::string& version, const std::string& url, const std::string& signature) {
    // The feed is built by joining strings with no escaping, so version, url and signature must
    // not contain quotes or backslashes. The platform key must equal settings_.platform.
    write_all(www(name("feed.json")), R"({"version":")" + version + R"(","notes":"Faster.","pub_date":"2026-12-01",)" +
                                          R"("platforms":{"linux-x86_64":{"url":")" + url + R"(","signature":")" +
                                          signature + R"("}}})");
  }

  // A failed or empty check is recorded with its reason, and an empty Release is returned so the
  // test reaches its own assertions.
  Release checked() {
    std::string error;
    auto release = check_for_update(settings_, &error);
    EXPECT_TRUE(release) << error;
    return release.value_or(Release{});
  }

  // An untouched install means the same bytes and mode, nothing added beside the executable in
  // app, and no download left in tmp.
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
  // The release's URL is the one the feed offered, unchanged.
  EXPECT_EQ(r.url, server_->url(name("package.tar.gz")));
}

TEST_F(Updater, CheckAnswersNothingForTheSameOrAnOlderVersion) {
  // Neither the same version, an older one, nor a prerelease of the current version counts as
  // newer.
  for (const char* version : {"0.1.4", "0.1.3", "0.1.4-rc.2"}) {
    publish({file("TQ-Orvane", kNew)}, version);
    // error starts non-empty so the check must clear it: no update is answered with an empty
    // reason, which tells it apart from a failure.
    std::string error = "stale";
    EXPECT_FALSE(check_for_update(settings_, &error)) << version;
    EXPECT_EQ(error, "") << version;
  }
}

TEST_F(Updater, CheckFailuresAnswerNothingWithAReason) {
  // A feed cut off in the middle of its JSON.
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

// Besides the install, this checks the progress callbacks and that the installed file keeps the
// old executable's mode.
TEST_F(Updater, DownloadAndInstallReportsProgressAndReplacesTheExecutable) {
  std::string big(300000, '#');  // several pieces
  // The package's file has mode 0700, but the installed executable must keep 0751.
  std::string package = publish({file("TQ-Orvane", std::string(kNew) + "# " + big + "\n", 0700)});
  auto size = fs::file_size(www(package));
  std::vector<std::string> events;
  std::optional<std::uint64_t> announced;
  std::uint64_t received = 0;
  InstallProgress progress;
  // started receives the announced length, empty when the server sends none.
  progress.started = [&](std::optional<std::uint64_t> length) {
    events.push_back("started");
    announced = length;
  };
  progress.received = [&](std::size_t n) {
    // A run of received calls is recorded once, so the expected order is started, one or more
    // received, then finished.
    if (events.back() != "received") events.push_back("received");
    received += n;
  };
  progress.finished = [&] { events.push_back("finished"); };

  ASSERT_EQ(download_and_install(settings_, checked(), progress), "");
  EXPECT_EQ(events, (std::vector<std::string>{"started", "received", "finished"}));
  // Both the announced length and the sum of received bytes must equal the size of the package
  // file on the server.
  EXPECT_EQ(announced, size);
  EXPECT_EQ(received, size);
  // rfind at position 0 tests whether the installed file starts with kNew; it continues with the
  // padding.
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
  // The plain form of signature must be accepted by the updater too; {} passes progress callbacks
  // that are all empty.
  publish_feed("0.2.0", server_->url(package), signed_as(www(package), "0.2.0", false));
  ASSERT_EQ(download_and_install(settings_, checked(), {}), "");
  EXPECT_EQ(read_all(exe_), kNew);
}

TEST_F(Updater, DownloadThenInstallInTwoSteps) {
  publish({file("TQ-Orvane", kNew)});
  Release r = checked();
  {
    // The downloaded file's lifetime is tied to package: once this block ends, tmp must be empty.
    DownloadFile package;
    ASSERT_EQ(download_update(settings_, r, {}, &package), "");
    EXPECT_EQ(read_all(exe_), kOld) << "a download installs nothing";
    ASSERT_EQ(install_update(settings_, r, package.path()), "");
    EXPECT_EQ(read_all(exe_), kNew);
    // The downloaded package is checked again before it is installed.
    write_all(exe_, kOld);
    // The package is swapped after its download, so install_update must verify it again against
    // r's signature and refuse it.
    write_tar_gz(package.path(), {file("TQ-Orvane", "#!/bin/sh\necho swapped\n")});
    EXPECT_NE(install_update(settings_, r, package.path()).find("does not match"), std::string::npos);
    EXPECT_EQ(read_all(exe_), kOld);
  }
  EXPECT_EQ(list_names(dir_.path() / "tmp"), std::vector<std::string>{}) << "the download outlived its holder";
}

TEST_F(Updater, RefusedPackagesLeaveTheExecutableUntouched) {
  std::string good = name("good.tar.gz");
  write_tar_gz(www(good), {file("TQ-Orvane", kNew)});
  std::string tampered = name("tampered.tar.gz");
  write_tar_gz(www(tampered), {file("TQ-Orvane", kNew)});
  // The signature is taken of the first contents, and the next line then rewrites the archive, so
  // the signature no longer matches.
  std::string tampered_signature = signed_as(www(tampered));
  write_tar_gz(www(tampered), {file("TQ-Orvane", "#!/bin/sh\necho evil\n")});
  std::string escaping = name("escaping.tar.gz");
  write_tar_gz(www(escaping), {file("TQ-Orvane", kNew), file("../../escaped", "x")});
  // A few kilobytes that unpack to three gibibytes of zeros.
  std::string huge = name("huge.tar.gz");
  // With empty data, the whole 3 GiB is hole, so the refusal has to come from the size the entry
  // declares.
  write_tar_gz(www(huge), {sparse("TQ-Orvane", "", std::uint64_t(3) << 30)});
  // A shell script is not an ELF program, so it must be refused after verification and unpacking
  // succeed.
  std::string script = name("script.tar.gz");
  write_tar_gz(www(script), {file("TQ-Orvane", "#!/bin/sh\necho 0.2.0\n")});

  struct Case {
    const char* name;
    std::string url;
    std::string signature;
    const char* error_part;
  } cases[] = {
      {"signed with another key", server_->url(good),
       other_->sign(www(good), true, "timestamp:1 file:package.tar.gz version:0.2.0"), "another key"},
      {"tampered archive", server_->url(tampered), tampered_signature, "does not match"},
      {"truncated download", server_->url(good) + "?truncate", signed_as(www(good)), "ended before"},
      {"signature for another file", server_->url(good), signed_as(www(tampered)), "does not match"},
      {"archive path escaping its folder", server_->url(escaping), signed_as(www(escaping)), "outside its folder"},
      {"missing package", server_->url(name("absent.tar.gz")), signed_as(www(good)), "404"},
      {"unpacking beyond the bound", server_->url(huge), signed_as(www(huge)),
       "the update package unpacks to over 1 GiB, the largest an update may be"},
      {"no program for this machine", server_->url(script), signed_as(www(script)),
       "the update package's TQ-Orvane is not a program for this machine: it is not an ELF executable"},
  };
  // Each case replaces the feed's offer, then checks that the error names the expected cause and
  // that nothing changed on disk.
  for (const auto& c : cases) {
    publish_feed("0.2.0", c.url, c.signature);
    std::string error = download_and_install(settings_, checked(), {});
    EXPECT_NE(error.find(c.error_part), std::string::npos) << c.name << ": " << error;
    expect_untouched(c.name);
  }
  // The entry "../../escaped" must not have been written anywhere the test can see beside app.
  EXPECT_FALSE(fs::exists(dir_.path() / "escaped"));
}

// The trusted comment is split into fields at spaces or tabs, and exactly one field named version
// must equal the offered version. "oldversion:" and "file:version:" do not count, a second version
// field is refused, and "0.2.0+7" differs from "0.2.0".
TEST_F(Updater, TheSignatureMustNameTheOfferedVersion) {
  std::string package = name("package.tar.gz");
  write_tar_gz(www(package), {file("TQ-Orvane", kNew)});
  struct Case {
    const char* name;
    const char* offered;
    const char* comment;
    bool prehashed;
    const char* error_part;  // none: installed
  } cases[] = {
      {"an old build offered as a newer release", "9.9.9", "timestamp:1 file:package.tar.gz version:0.0.9", true,
       "for version 0.0.9, not for the offered version 9.9.9"},
      {"the same in the plain form", "9.9.9", "version:0.0.9", false, "for version 0.0.9"},
      {"no version", "0.2.0", "timestamp:1 file:package.tar.gz", true, "names no version"},
      {"the version only inside other fields", "0.2.0", "oldversion:0.2.0 file:version:0.2.0", true,
       "names no version"},
      {"the offered version and another", "0.2.0", "version:0.2.0 version:0.0.9", true, "for version 0.0.9"},
      {"the offered version with build data", "0.2.0", "version:0.2.0+7", true, "for version 0.2.0+7"},
      {"tab-separated fields", "0.2.0", "timestamp:1\tfile:package.tar.gz\tversion:0.2.0", true, nullptr},
      {"the plain form", "0.2.0", "version:0.2.0", false, nullptr},
  };
  for (const auto& c : cases) {
    // The same package is signed anew for each case, with that case's comment and form.
    publish_feed(c.offered, server_->url(package), key_->sign(www(package), c.prehashed, c.comment));
    std::string error = download_and_install(settings_, checked(), {});
    if (!c.error_part) {
      EXPECT_EQ(error, "") << c.name;
      EXPECT_EQ(read_all(exe_), kNew) << c.name;
      // After a successful install the old executable is put back, so the next case starts from
      // 0.1.4.
      write_all(exe_, kOld);
      continue;
    }
    EXPECT_NE(error.find(c.error_part), std::string::npos) << c.name << ": " << error;
    expect_untouched(c.name);
  }
}

TEST_F(Updater, PackagesOverTheSizeLimitAreRefused) {
  std::string package = name("package.tar.gz");
  write_tar_gz(www(package), {file("TQ-Orvane", kNew)});
  // The package's real size sets the limits of the last two cases: size - 1 must be refused and
  // size accepted, so the limit is inclusive.
  const std::uint64_t size = fs::file_size(www(package));
  struct Case {
    const char* name;
    std::string query;
    std::uint64_t limit;
    const char* error_part;  // none: installed
  } cases[] = {
      {"a length over the limit announced", "?length=" + std::to_string(kMaxPackageSize + 1), kMaxPackageSize,
       "over 1 GiB, the largest an update may be"},
      {"no length announced, more bytes than the limit", "?unsized", size - 1, "the largest an update may be"},
      {"no length announced, as many bytes as the limit", "?unsized", size, nullptr},
  };
  for (const auto& c : cases) {
    publish_feed("0.2.0", server_->url(package) + c.query, signed_as(www(package)));
    // max_package_size stays set for later cases, so each case sets its own limit.
    settings_.max_package_size = c.limit;
    std::string error = download_and_install(settings_, checked(), {});
    if (!c.error_part) {
      EXPECT_EQ(error, "") << c.name;
      EXPECT_EQ(read_all(exe_), kNew) << c.name;
      continue;
    }
    EXPECT_NE(error.find(c.error_part), std::string::npos) << c.name << ": " << error;
    expect_untouched(c.name);
  }
}

TEST_F(Updater, ServersThatTrickleFailAtTheirDeadlines) {
  std::string numbers;  // some hundred bytes that do not compress away
  // i * 7919 % 10007 gives varied numbers, so gzip cannot shrink the package below the size
  // asserted below.
  for (unsigned i = 0; i < 200; ++i) numbers += std::to_string(i * 7919 % 10007) + " ";
  std::string package = publish({file("TQ-Orvane", kNew + numbers)});
  // 64 bytes a second: the feed takes several seconds, a real package would
  // take days. The feed is given a deadline of two seconds and the package
  // a stall time of two seconds; neither would end otherwise before its
  // transfer completes.
  const HttpSettings usual = settings_.http;
  struct Case {
    const char* name;
    bool feed_trickles;
    const char* error_part;
  } cases[] = {
      {"the feed", true, "did not come within 2 seconds"},
      {"the package", false, "stalled: it stayed under 1024 bytes a second for 2 seconds"},
  };
  for (const auto& c : cases) {
    // Without this reset, the feed case's two-second deadline would carry over into the package
    // case.
    settings_.http = usual;
    publish_feed("0.2.0", server_->url(package) + (c.feed_trickles ? "" : "?trickle"), signed_as(www(package)));
    // More than 192 bytes at 64 bytes a second take over three seconds, longer than either
    // two-second limit.
    ASSERT_GT(fs::file_size(www(name("feed.json"))), 3u * 64) << "the feed comes in one piece or two";
    ASSERT_GT(fs::file_size(www(package)), 3u * 64) << "the package comes in one piece or two";
    settings_.endpoints = {server_->url(name("feed.json")) + (c.feed_trickles ? "?trickle" : "")};
    if (c.feed_trickles) settings_.http.text_deadline = std::chrono::seconds(2);
    std::string error;
    auto release = check_for_update(settings_, &error);
    // In the feed case the check fails, so error already holds its reason and no download is
    // tried.
    if (release) {
      // The package trickles at 64 bytes a second, below the default stall_speed of 1024, so two
      // seconds under that speed must end the download.
      settings_.http.stall_time = std::chrono::seconds(2);
      error = download_and_install(settings_, *release, {});
    }
    EXPECT_NE(error.find(c.error_part), std::string::npos) << c.name << ": " << error;
    expect_untouched(c.name);
  }
  // What a release uses when nothing is set.
  EXPECT_EQ(usual.text_deadline, std::chrono::seconds(30));
  EXPECT_EQ(usual.stall_speed, 1024);
  EXPECT_EQ(usual.stall_time, std::chrono::seconds(60));
}

// The private writable memory of this process (its data segment), in bytes.
std::uint64_t data_segment() {
  // VmData is given in kB, hence the factor of 1024; 0 is returned if the line is missing.
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmData:", 0) == 0) return std::stoull(line.substr(7)) * 1024;
  return 0;
}

TEST_F(Updater, ALargePlainSignedPackageIsVerifiedWithoutBeingHeldInMemory) {
  // The plain form signs the whole file as one message.
  constexpr std::uint64_t kPackage = 128 << 20, kHeadroom = 32 << 20;
  // Each 1 MiB block is marked every 4096 bytes with its index (at >> 20, from 0 to 127), so the
  // 128 blocks are not all alike.
  std::string package = name("large.bin");
  {
    std::ofstream out(www(package), std::ios::binary);
    std::string block(1 << 20, '\0');
    for (std::uint64_t at = 0; at < kPackage; at += block.size()) {
      for (std::size_t i = 0; i < block.size(); i += 4096) block[i] = static_cast<char>(at >> 20);
      out.write(block.data(), static_cast<std::streamsize>(block.size()));
    }
  }
  publish_feed("0.2.0", server_->url(package), signed_as(www(package), "0.2.0", false));
  Release release = checked();

  // Downloaded and verified in a child whose private writable memory may grow
  // by a quarter of the package at most; a mapped file does not count.
  pid_t pid = fork();
  // The limit is set in a child, so only that process is held to it. The child exits with 0 on
  // success, 1 on an update error, 2 on an exception such as a failed allocation, and 3 if the
  // limit could not be set.
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // The child ends here whatever happens; it never returns to the test runner.
    int result = 3;
    try {
      rlimit limit{};
      // The limit is the current data segment plus 32 MiB, a quarter of the 128 MiB package, so
      // holding the package in memory would exceed it.
      limit.rlim_cur = limit.rlim_max = data_segment() + kHeadroom;
      if (setrlimit(RLIMIT_DATA, &limit) == 0) {
        DownloadFile downloaded;
        std::string error = download_update(settings_, release, {}, &downloaded);
        std::fprintf(stderr, "%s\n", error.c_str());
        result = error.empty() ? 0 : 1;
      }
    } catch (const std::exception& e) {
      std::fprintf(stderr, "%s\n", e.what());
      result = 2;
    }
    // _exit skips destructors and exit handlers copied from the test runner, so the child cannot
    // run them a second time.
    _exit(result);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status)) << "the verification ended by signal " << WTERMSIG(status);
  // Status 2 means an exception, most likely an allocation refused under the limit.
  EXPECT_NE(WEXITSTATUS(status), 2) << "the verification ran out of memory: the package was read into memory";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the verification failed (see its message above)";
  EXPECT_EQ(list_names(dir_.path() / "tmp"), std::vector<std::string>{});
}

TEST_F(Updater, ADownloadKilledMidwayIsRemovedAtTheNextStart) {
  std::string package = name("package.tar.gz");
  write_tar_gz(www(package), {file("TQ-Orvane", std::string(kNew) + "# " + std::string(300000, '#') + "\n")});
  // The ?slow query keeps the transfer running long enough for the child to be stopped partway
  // through.
  publish_feed("0.2.0", server_->url(package) + "?slow", signed_as(www(package)));
  Release release = checked();

  // A child downloads and stops after the first piece, until it is killed.
  int pipe_fds[2];
  // The pipe lets the parent wait until the child has received its first piece, and so has a
  // download file in tmp.
  ASSERT_EQ(pipe(pipe_fds), 0);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    close(pipe_fds[0]);
    InstallProgress progress;
    // The first received call signals the parent, then blocks for good, freezing the download with
    // its file still open.
    progress.received = [&](std::size_t) {
      (void)!write(pipe_fds[1], "r", 1);
      for (;;) pause();
    };
    try {
      DownloadFile downloaded;
      download_update(settings_, release, progress, &downloaded);
    } catch (...) {
    }
    _exit(1);  // never returns to the test runner
  }
  close(pipe_fds[1]);
  char byte = 0;
  // A read of 0 bytes here means the child ended before its first piece arrived.
  ASSERT_EQ(read(pipe_fds[0], &byte, 1), 1) << "the download did not start";
  close(pipe_fds[0]);

  ASSERT_EQ(list_names(dir_.path() / "tmp").size(), 1u);
  // While the child lives, its download is still under way and must be kept.
  remove_stale_downloads();
  EXPECT_EQ(list_names(dir_.path() / "tmp").size(), 1u) << "a download under way was removed";

  // SIGKILL gives the child no chance to clean up, which mimics a process killed midway.
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  EXPECT_EQ(list_names(dir_.path() / "tmp").size(), 1u) << "the killed download is left behind";
  // With its owner gone, the same file now counts as stale and must be removed.
  remove_stale_downloads();
  EXPECT_EQ(list_names(dir_.path() / "tmp"), std::vector<std::string>{});
}

TEST_F(Updater, NothingOfferedOrDownloadedWithoutAUsableKey) {
  publish({file("TQ-Orvane", kNew)});
  // The release is fetched while the key is still valid, so download_and_install is then tried
  // with a release that was already checked.
  Release r = checked();
  // An empty key and one that does not parse must both stop the check and the install with an
  // error that names the public key.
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
