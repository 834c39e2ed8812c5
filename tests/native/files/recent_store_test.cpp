/*
 * Exercises the recent-files commands against a store kept in a data folder under a fresh
 * temporary directory, which each fixture builds anew. The commands take the folder as a Result,
 * so a failed folder lookup flows through as its text. The tests pin the exact written layout,
 * newest-first ordering with one entry per path and a cap of twelve, how a name is taken from a
 * path, and the loader's error texts with line and column. The parameterised suite damages the
 * store in many ways, then checks that both commands set it aside under a numbered name and carry
 * on with an empty list.
 */
#include <functional>

#include <gtest/gtest.h>

#include "file_commands.h"
#include "test_support.h"

namespace tq::files {
namespace {

using testing::list_names;
using testing::read_all;
using testing::TempDir;
using testing::WithoutPermissionOverride;
using testing::write_all;
namespace fs = std::filesystem;

class RecentFiles : public ::testing::Test {
 protected:
  // Wraps the folder in a successful Result, the form the commands expect;
  // FolderErrorsAreAnsweredAsText passes a failure in its place.
  Result<fs::path> data() const { return Result<fs::path>::success(data_); }
  fs::path store() const { return data_ / "recent-files.json"; }
  // Keeps only the "path" of each entry, in answer order, so checks built on it test ordering and
  // deduplication, not names.
  std::vector<std::string> paths(const json& list) const {
    std::vector<std::string> out;
    for (const auto& entry : list) out.push_back(entry["path"]);
    return out;
  }

  TempDir dir_;
  // Nothing exists at this folder until a command or the test makes it, which the first test
  // depends on.
  fs::path data_ = dir_.path() / "share/com.tqorvane.app";
};

TEST_F(RecentFiles, WithoutAStoreTheListIsEmptyAndOnlyTheFolderIsMade) {
  // With neither folder nor store present, the answer is an empty list; the folder gets made, but
  // no store is written.
  const auto r = get_recent_files(data());
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(r.value(), json::array());
  EXPECT_TRUE(fs::is_directory(data_));
  EXPECT_FALSE(fs::exists(store()));
}

TEST_F(RecentFiles, AnAdditionWritesTheStoreInItsExactLayout) {
  ASSERT_TRUE(add_recent_file("/docs/first.tqorvane", data()).ok());
  const auto r = add_recent_file("/docs/\"q\" \\ \x01\t\n\xC3\xA9.tqorvane", data());
  ASSERT_TRUE(r.ok()) << r.error();
  // Two-space indent, one member per line, path before name, the newest entry first and no newline
  // after the closing bracket.
  EXPECT_EQ(read_all(store()),
            "[\n"
            "  {\n"
            "    \"path\": \"/docs/\\\"q\\\" \\\\ \\u0001\\t\\n\xC3\xA9.tqorvane\",\n"
            "    \"name\": \"\\\"q\\\" \\\\ \\u0001\\t\\n\xC3\xA9.tqorvane\"\n"
            "  },\n"
            "  {\n"
            "    \"path\": \"/docs/first.tqorvane\",\n"
            "    \"name\": \"first.tqorvane\"\n"
            "  }\n"
            "]");
  // Only the store is in the folder, so the write leaves no temporary file beside it.
  EXPECT_EQ(list_names(data_), std::vector<std::string>{"recent-files.json"});
  // The store reads back to the list that was answered.
  EXPECT_EQ(get_recent_files(data()).value(), r.value());
}

TEST_F(RecentFiles, AnswersACompactListOfPathThenName) {
  const auto r = add_recent_file("/x/a.tqorvane", data());
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(r.value().dump(), R"([{"path":"/x/a.tqorvane","name":"a.tqorvane"}])");
}

TEST_F(RecentFiles, NewestFirstOnePerPathAndAtMostTwelve) {
  // Adding 1, 2, 3 gives [3, 2, 1]; adding /d/1 again moves it to the front instead of duplicating
  // it, giving [1, 3, 2].
  for (int k = 1; k <= 3; ++k) add_recent_file("/d/" + std::to_string(k), data());
  auto r = add_recent_file("/d/1", data());
  EXPECT_EQ(paths(r.value()), (std::vector<std::string>{"/d/1", "/d/3", "/d/2"}));

  // Paths are compared byte for byte: case and spelling count.
  r = add_recent_file("/D/1", data());
  EXPECT_EQ(paths(r.value()), (std::vector<std::string>{"/D/1", "/d/1", "/d/3", "/d/2"}));

  // Four entries plus ten more make fourteen; the two oldest drop out, leaving /d/13 down to /d/4
  // at positions 0 to 9, then /D/1 and /d/1.
  for (int k = 4; k <= 13; ++k) r = add_recent_file("/d/" + std::to_string(k), data());
  ASSERT_EQ(r.value().size(), 12u);
  EXPECT_EQ(r.value()[0]["path"], "/d/13");
  EXPECT_EQ(r.value()[10]["path"], "/D/1");
  EXPECT_EQ(r.value()[11]["path"], "/d/1");  // "/d/3" and "/d/2" were the oldest and are gone
  EXPECT_EQ(get_recent_files(data()).value(), r.value());
}

TEST_F(RecentFiles, AnOversizedStoreIsAnsweredWholeAndCutByTheNextAddition) {
  std::vector<RecentFile> list;
  // Fifteen entries are written straight into the store with format_recent_files, so the cap is
  // never applied on the way in.
  for (int k = 0; k < 15; ++k) list.push_back({"/p/" + std::to_string(k), std::to_string(k)});
  fs::create_directories(data_);
  write_all(store(), format_recent_files(list));
  // Loading does not apply the cap; only an addition cuts the list.
  EXPECT_EQ(get_recent_files(data()).value().size(), 15u);
  const auto r = add_recent_file("/p/new", data());
  ASSERT_EQ(r.value().size(), 12u);
  // The new entry takes position 0 and the old /p/0 to /p/10 fill 1 to 11; /p/11 to /p/14 are
  // dropped.
  EXPECT_EQ(r.value()[11]["path"], "/p/10");
}

TEST(RecentFileName, IsTheLastComponentOrTheWholePath) {
  // Trailing and doubled slashes and "." components are skipped; when what remains is "..", empty,
  // or only a slash, the whole path is the name, as for "/a/..", "" and "/".
  const std::pair<std::string, std::string> cases[] = {
      {"/a/b/c.tqorvane", "c.tqorvane"}, {"/a/b/", "b"},        {"/a//b//", "b"}, {"/", "/"},
      {"", ""},                          {"/a/..", "/a/.."},     {"..", ".."},     {"plain", "plain"},
      {"a/./", "a"},                     {"./x.tqorvane", "x.tqorvane"}, {".", "."},
  };
  for (const auto& [path, name] : cases) EXPECT_EQ(recent_file_name(path), name) << path;
}

TEST_F(RecentFiles, ExtraMembersAndTwoTextEntriesLoadAndAreWrittenPlainly) {
  fs::create_directories(data_);
  // The object lists its members in a different order and carries a nested extra member; the
  // second entry is a two-element array of path and name.
  write_all(store(), R"([ {"name": "a", "extra": {"deep": [1, -2.5e3, true, null, "s"]}, "path": "/a"},
                          ["/b", "b"] ])");
  const auto loaded = get_recent_files(data());
  ASSERT_TRUE(loaded.ok()) << loaded.error();
  EXPECT_EQ(loaded.value().dump(), R"([{"path":"/a","name":"a"},{"path":"/b","name":"b"}])");
  ASSERT_TRUE(add_recent_file("/c", data()).ok());
  // Rewriting drops the extra member and writes the array entry as an ordinary object.
  EXPECT_EQ(read_all(store()), format_recent_files({{"/c", "c"}, {"/a", "a"}, {"/b", "b"}}));
}

TEST_F(RecentFiles, EscapesAndEmptyArraysRead) {
  fs::create_directories(data_);
  // Standard JSON escapes, including a surrogate pair and an escaped slash, are decoded into UTF-8
  // bytes and a plain slash.
  write_all(store(), R"([{"path": "/\u00e9\ud83d\ude00\/x", "name": "\"n\""}])");
  EXPECT_EQ(get_recent_files(data()).value()[0]["path"], "/\xC3\xA9\xF0\x9F\x98\x80/x");
  write_all(store(), " [ ] \n");
  EXPECT_EQ(get_recent_files(data()).value(), json::array());
}

TEST_F(RecentFiles, TheLoaderNamesWhatIsWrongWithAStoreAndWhere) {
  const std::pair<std::string, std::string> cases[] = {
      {"", "EOF while parsing a value at line 1 column 0"},
      {"[\n  {\"path\": \"a\"}\n]", "missing field `name` at line 2 column 15"},
      {"[{\"name\": \"n\"}]", "missing field `path` at line 1 column 14"},
      {R"([{"path":"a","path":"b","name":"c"}])", "duplicate field `path` at line 1 column 20"},
      {R"([{"path":1,"name":"x"}])", "invalid type: expected a string for `path` at line 1 column 10"},
      {"{}", "invalid type: expected a list of recent files at line 1 column 1"},
      {"[1]", "invalid type: expected an entry with `path` and `name` at line 1 column 2"},
      {"[] x", "trailing characters at line 1 column 4"},
      {"[[\"a\"]]", "invalid length 1, expected a path and a name at line 1 column 6"},
      {"[[\"a\",\"b\",\"c\"]]", "invalid length, expected a path and a name at line 1 column 10"},
      {"[\n{\"path\":\"a\",\"name\":\"b\"},\n]", "trailing comma at line 3 column 1"},
      {"[{\"path\":\"a\nb\",\"name\":\"c\"}]", "control character (\\u0000-\\u001F) found while parsing a string at line 2 column 0"},
      {"[{\"path\":\"\\ud800\",\"name\":\"c\"}]", "lone leading surrogate in hex escape at line 1 column 16"},
      {"[{\"path\":\"a\",\"name\":\"b\",\"x\":tru}]", "expected ident at line 1 column 32"},
      {"[{\"path\":\"a\",\"name\":\"b\"}", "EOF while parsing a list at line 1 column 24"},
      {"[{\"path\":\"a\",\"name\":\"b\"}]\xff", "stream did not contain valid UTF-8"},
      {"[{\"path\":\"a\\u0000\",\"name\":\"b\"}]", "the path of an entry holds a NUL character at line 1 column 30"},
  };
  fs::create_directories(data_);
  for (const auto& [text, error] : cases) {
    write_all(store(), text);
    // load_recent_files answers the parse error instead of starting afresh, and leaves the store
    // text untouched, as checked below.
    const auto got = load_recent_files(data());
    ASSERT_FALSE(got.ok()) << text;
    EXPECT_EQ(got.error(), error) << text;
    EXPECT_EQ(read_all(store()), text);
  }
}

TEST_F(RecentFiles, DeepNestingInAnExtraMemberIsRefusedNotOverflowed) {
  fs::create_directories(data_);
  // One hundred thousand open brackets with no closers; the loader must stop at its nesting limit
  // rather than descend until the input ends.
  write_all(store(), "[{\"path\":\"a\",\"name\":\"b\",\"x\":" + std::string(100000, '[') + "]}]");
  const auto r = load_recent_files(data());
  ASSERT_FALSE(r.ok());
  // Only the prefix is compared, since the reported column depends on where the limit is reached.
  EXPECT_EQ(r.error().rfind("recursion limit exceeded at line 1 column ", 0), 0u) << r.error();
}

// A store kept elsewhere behind a link, as some keep their settings.
TEST_F(RecentFiles, AStoreThatIsALinkToAListIsReadAndWrittenThroughTheLink) {
  fs::create_directories(data_);
  const fs::path kept = dir_.path() / "kept" / "recent.json";
  fs::create_directories(kept.parent_path());
  write_all(kept, format_recent_files({{"/docs/old.tqorvane", "old.tqorvane"}}));
  // The store itself is a link to a valid list kept in another folder.
  fs::create_symlink(kept, store());
  const auto added = add_recent_file("/docs/new.tqorvane", data());
  ASSERT_TRUE(added.ok()) << added.error();
  EXPECT_EQ(paths(added.value()), (std::vector<std::string>{"/docs/new.tqorvane", "/docs/old.tqorvane"}));
  // The link survives the write: the new list goes to its target, and nothing is set aside.
  EXPECT_EQ(fs::read_symlink(store()), kept);
  EXPECT_EQ(read_all(kept), format_recent_files({{"/docs/new.tqorvane", "new.tqorvane"}, {"/docs/old.tqorvane", "old.tqorvane"}}));
  EXPECT_EQ(list_names(data_), std::vector<std::string>{"recent-files.json"});
}

TEST_F(RecentFiles, FolderErrorsAreAnsweredAsText) {
  const auto no_home = Result<fs::path>::failure("no home");
  EXPECT_EQ(get_recent_files(no_home).error(), "no home");
  EXPECT_EQ(add_recent_file("/x", no_home).error(), "no home");
}

// ---- Damaged stores -------------------------------------------------------------

struct DamagedStore {
  // Shown by PrintTo and used as the instantiated test's name.
  const char* name;
  // Puts the damaged store in place; answers a description of it to find
  // again under its new name.
  std::function<std::string(const fs::path& store)> damage;
};

void PrintTo(const DamagedStore& c, std::ostream* os) { *os << c.name; }

// What is at a path: "link to <target>", "folder", "<size> bytes" (for a large
// file) or the content.
std::string describe(const fs::path& path) {
  // Checked first because the later checks follow the link, and a link to itself or into a missing
  // folder cannot be followed.
  if (fs::is_symlink(path)) return "link to " + fs::read_symlink(path).string();
  if (fs::is_directory(path)) return "folder";
  // Large files are reported by size so the seventy-megabyte case is not read into a string; it
  // matches that case's description.
  if (fs::file_size(path) > 4096) return std::to_string(fs::file_size(path)) + " bytes";
  return read_all(path);
}

// Reuses the RecentFiles fixture, so data(), store() and paths() work with each damaged-store
// parameter.
class DamagedRecentFiles : public RecentFiles, public ::testing::WithParamInterface<DamagedStore> {};

// Both commands carry on with a fresh list, whichever comes first, and the
// damaged store is kept beside it under a new name, a second one under
// another.
TEST_P(DamagedRecentFiles, IsSetAsideAndTheListStartsAfresh) {
  fs::create_directories(data_);
  std::string first, second;
  {
    // As a user meets permissions, not as root.
    WithoutPermissionOverride as_a_user;
    first = GetParam().damage(store());

    // A get comes first here: it must set the damaged store aside and answer an empty list.
    const auto got = get_recent_files(data());
    ASSERT_TRUE(got.ok()) << got.error();
    EXPECT_EQ(got.value(), json::array());
    const auto added = add_recent_file("/docs/a.tqorvane", data());
    ASSERT_TRUE(added.ok()) << added.error();
    EXPECT_EQ(paths(added.value()), std::vector<std::string>{"/docs/a.tqorvane"});
    EXPECT_EQ(read_all(store()), format_recent_files({{"/docs/a.tqorvane", "a.tqorvane"}}));
    // Even when the damage was a link, the store written afterwards is a plain file.
    EXPECT_FALSE(fs::is_symlink(store()));

    // Clears the fresh store so the same damage can be put back; the first set-aside name is
    // taken, so this one must get the "-2" suffix.
    fs::remove(store());
    second = GetParam().damage(store());
    // This time an addition meets the damage first, with no get before it.
    const auto again = add_recent_file("/docs/b.tqorvane", data());
    ASSERT_TRUE(again.ok()) << again.error();
    EXPECT_EQ(paths(again.value()), std::vector<std::string>{"/docs/b.tqorvane"});
    EXPECT_EQ(paths(get_recent_files(data()).value()), std::vector<std::string>{"/docs/b.tqorvane"});
  }

  // Exactly these three names, so neither command leaves temporary files behind.
  EXPECT_EQ(list_names(data_), (std::vector<std::string>{"recent-files.json", "recent-files.json.damaged",
                                                         "recent-files.json.damaged-2"}));
  EXPECT_EQ(describe(data_ / "recent-files.json.damaged"), first);
  EXPECT_EQ(describe(data_ / "recent-files.json.damaged-2"), second);
}

std::function<std::string(const fs::path&)> holding(std::string text) {
  // Captures the text by value so the same text can serve as the description compared after
  // set-aside.
  return [text](const fs::path& store) {
    write_all(store, text);
    return text;
  };
}

INSTANTIATE_TEST_SUITE_P(
    RecentFiles, DamagedRecentFiles,
    ::testing::Values(
        DamagedStore{"truncated", holding("[\n  {\n    \"path\": \"/docs/a.tqor")},
        DamagedStore{"empty", holding("")},
        DamagedStore{"entries_of_the_wrong_types", holding(R"([{"path": 7, "name": ["a"]}])")},
        DamagedStore{"not_a_list", holding(R"({"path": "/a", "name": "a"})")},
        DamagedStore{"not_utf8", holding("[{\"path\":\"/\xff\",\"name\":\"x\"}]")},
        DamagedStore{"seventy_megabytes",
                     [](const fs::path& store) {
                       write_all(store, "[");
                       // Extends the file with zero bytes to 70,000,000 bytes in all, the size the
                       // describe helper will then report.
                       fs::resize_file(store, 70'000'000);
                       return std::string("70000000 bytes");
                     }},
        DamagedStore{"a_folder",
                     [](const fs::path& store) {
                       // The folder is not empty, so setting it aside must move a directory with
                       // contents.
                       fs::create_directories(store / "inside");
                       return std::string("folder");
                     }},
        DamagedStore{"a_path_holding_nul", holding(R"([{"path": "/docs/a.tqorvane\u0000.txt", "name": "a"}])")},
        DamagedStore{"a_link_to_itself",
                     [](const fs::path& store) {
                       // A relative link to its own name, so following it loops.
                       fs::create_symlink("recent-files.json", store);
                       return std::string("link to recent-files.json");
                     }},
        DamagedStore{"a_link_into_a_missing_folder",
                     [](const fs::path& store) {
                       fs::create_symlink("missing/recent-files.json", store);
                       return std::string("link to missing/recent-files.json");
                     }},
        DamagedStore{"a_file_this_user_may_not_read",
                     [](const fs::path& store) {
                       const std::string list = format_recent_files({{"/docs/old.tqorvane", "old.tqorvane"}});
                       write_all(store, list);
                       // With the permission override off, reading fails although the content is a
                       // valid list, and the store must still be set aside.
                       fs::permissions(store, fs::perms::none);
                       return list;
                     }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tq::files
