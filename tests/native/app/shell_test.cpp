// The shell's start-up and run events without a window: which launch
// arguments become paths to open, which system URLs do, and when an exit
// request is held back.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "commands.h"
#include "shell.h"

namespace {

namespace fs = std::filesystem;

// Each test gets a folder named with the process id under the temporary directory, holding a
// subfolder, two files, a link to one of them, a dangling link and a file whose name is not valid
// UTF-8; the working directory is put back after the test.
class LaunchPaths : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("tq-launch-" + std::to_string(::getpid()));
    // Removes whatever a previous run with the same process id left there before the entries are
    // made.
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "folder");
    std::ofstream(dir_ / "plan.tqorvane") << "x";
    std::ofstream(dir_ / "with blank.tqorvane") << "x";
    fs::create_symlink(dir_ / "plan.tqorvane", dir_ / "link.tqorvane");
    fs::create_symlink(dir_ / "gone", dir_ / "dangling.tqorvane");
    // The \xff byte makes this name invalid UTF-8.
    std::ofstream(dir_ / "bad-\xff.tqorvane") << "x";
    old_cwd_ = fs::current_path();
  }
  void TearDown() override {
    fs::current_path(old_cwd_);
    fs::remove_all(dir_);
  }
  // Puts a program name first and a null pointer last, so the call sees argv as main receives it,
  // with argc not counting the null; the pointers point into args, which lives through the call.
  std::vector<std::string> collect(std::vector<std::string> args) {
    args.insert(args.begin(), "TQ-Orvane");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    return tq::collect_launch_paths(static_cast<int>(args.size()), argv.data());
  }
  std::string at(const char* name) const { return (dir_ / name).string(); }
  fs::path dir_, old_cwd_;
};

// Only arguments that name an existing entry are kept, in order. Options, the empty string, a
// missing file, the dangling link and the invalid UTF-8 name are dropped; a folder and a live link
// stay, and the link is returned as given.
TEST_F(LaunchPaths, KeepExistingEntriesInOrderAndSkipTheRest) {
  EXPECT_EQ(collect({"-psn_0_12345", at("plan.tqorvane"), at("missing.tqorvane")}),
            std::vector<std::string>{at("plan.tqorvane")});
  EXPECT_EQ(collect({at("folder"), "--flag", "", at("with blank.tqorvane"), at("link.tqorvane"),
                     at("dangling.tqorvane"), at("bad-\xff.tqorvane"), at("plan.tqorvane")}),
            (std::vector<std::string>{at("folder"), at("with blank.tqorvane"), at("link.tqorvane"),
                                      at("plan.tqorvane")}));
  EXPECT_TRUE(collect({}).empty());
  // A lone "-" and an existing path with "-" in front are both dropped, so an argument that starts
  // with '-' is not taken as a path.
  EXPECT_TRUE(collect({"-", "-" + at("plan.tqorvane")}).empty());
}

// From folder as the working directory, "../plan.tqorvane" and "./../folder" come back as
// absolute, normalised paths to the file and the folder.
TEST_F(LaunchPaths, RelativeArgumentsBecomeAbsolute) {
  fs::current_path(dir_ / "folder");
  EXPECT_EQ(collect({"../plan.tqorvane", "./../folder"}),
            (std::vector<std::string>{at("plan.tqorvane"), at("folder")}));
}

// Only file URLs for this machine convert: an empty host or localhost in any case. %20 decodes to
// a space, an encoded slash makes a URL refused, and an invalid byte becomes U+FFFD's bytes EF BF
// BD.
TEST(FileUrls, BecomeLocalPathsInOrder) {
  struct Case {
    std::vector<std::string> urls;
    std::vector<std::string> paths;
  };
  const Case cases[] = {
      {{"file:///home/u/a%20b.tqorvane", "file:///c.tqorvane", "file:///d.tqorvane"},
       {"/home/u/a b.tqorvane", "/c.tqorvane", "/d.tqorvane"}},
      {{"https://example.com/x.tqorvane", "mailto:a@b.c", "file:relative", ""}, {}},
      {{"file://localhost/e.tqorvane", "file://LocalHost/f"}, {"/e.tqorvane", "/f"}},
      // Another machine's file is not a file here.
      {{"file://fileserver/share/g.tqorvane", "file:///h.tqorvane"}, {"/h.tqorvane"}},
      // An escaped separator inside a name does not convert.
      {{"file:///a%2Fb"}, {}},
      {{"file:///bad-%FF.tqorvane"}, {"/bad-\xef\xbf\xbd.tqorvane"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(tq::paths_from_file_urls(c.urls), c.paths) << (c.urls.empty() ? "" : c.urls[0]);
  }
}

TEST(ExitRequests, AreHeldBackOnlyWhileDirtyAndNotPermitted) {
  using Kind = hostkit::RunEvent::Kind;
  struct Case {
    bool dirty;
    bool permitted;
    std::optional<int> code;
    bool held;
  };
  const Case cases[] = {
      {false, false, std::nullopt, false},
      {false, false, 0, false},
      {true, false, std::nullopt, true},   // the last window closed
      {true, false, 0, true},              // the process plugin's exit
      {true, false, 3, true},
      {true, false, hostkit::kRestartExitCode, false},  // a restart is never held back
      {true, true, std::nullopt, false},
      {true, true, 0, false},
      {false, true, hostkit::kRestartExitCode, false},
  };
  // A default AppHandle lets on_run_event run without an application.
  hostkit::AppHandle app;  // no application: emissions go nowhere
  for (const auto& c : cases) {
    // document_dirty and exit_permitted are globals, so each case sets both; both are reset to
    // false at the end so later tests start from false.
    tq::document_dirty = c.dirty;
    tq::exit_permitted = c.permitted;
    hostkit::RunEvent event(Kind::ExitRequested, c.code);
    tq::on_run_event(app, event);
    EXPECT_EQ(event.exit_prevented(), c.held)
        << "dirty " << c.dirty << " permitted " << c.permitted << " code " << c.code.value_or(-1);
    // Deciding does not change the flags.
    EXPECT_EQ(tq::document_dirty, c.dirty);
    EXPECT_EQ(tq::exit_permitted, c.permitted);
  }
  tq::document_dirty = false;
  tq::exit_permitted = false;
}

}  // namespace
