// The command table: argument errors, names that match no command, the
// process flags.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "args.h"
#include "commands.h"

namespace {

using nlohmann::json;

// Builds a request the way the page sends one: a command name with its JSON arguments. The
// raw-payload fields stay as default-constructed, so the table reads `args`.
hostkit::InvokeRequest request(const std::string& name, json args) {
  hostkit::InvokeRequest r;
  r.name = name;
  r.args = std::move(args);
  return r;
}

// The answer as the page receives it over the message channel: the command's
// work run where it runs, and bytes as a byte list.
std::optional<hostkit::InvokeAnswer> settled(std::optional<hostkit::InvokeAnswer> a) {
  // A command whose work runs elsewhere answers with a `background` callable. Its result replaces
  // the first answer, so the tests see the final outcome rather than the hand-off.
  if (a && a->background) a = a->background();
  // A successful answer that carries bytes is turned into a plain JSON value through `json()`.
  // That is why a read compares equal to text such as "[0,7,255]".
  if (a && a->ok && a->bytes) a = hostkit::InvokeAnswer::value(a->json());
  return a;
}

// Folds every outcome into one string so a table can list successes and errors side by side. An
// unknown command gives "<not handled>" and a success gives "<ok TEXT>". Unlike `settled`, bytes
// answers are not converted here.
std::string answer_error(const hostkit::InvokeRequest& r) {
  auto a = tq::handle_invoke(r);
  if (!a) return "<not handled>";
  if (a->background) a = a->background();
  if (a->ok) return "<ok " + a->text + ">";
  return a->text;
}

// One table row: `args` is JSON source text parsed inside the test, and `error` is the whole
// expected answer text, compared exactly.
struct ArgCase {
  const char* command;
  const char* args;  // JSON
  const char* error;
};

// Lets gtest name a failing row by command and argument text instead of dumping the struct's raw
// bytes.
void PrintTo(const ArgCase& c, std::ostream* os) { *os << c.command << ' ' << c.args; }

class ArgumentErrors : public ::testing::TestWithParam<ArgCase> {};

// The comparison is on the full wording. Any change to how a command phrases a missing key or a
// wrong type breaks these rows.
TEST_P(ArgumentErrors, AreAnsweredBeforeTheBodyRuns) {
  const auto& c = GetParam();
  EXPECT_EQ(answer_error(request(c.command, json::parse(c.args))), c.error);
}

// The rows cover missing keys and each JSON type given where another is expected. For byte lists,
// 256, -1, 1.5, 2.0, "7" and null are all refused. A path full of escapes that names no file is no
// error: `read_file_if_exists` answers null. The app id of the account commands matches only
// exactly, so a case change, the empty string or a leading space each give "unknown app".
INSTANTIATE_TEST_SUITE_P(
    Table, ArgumentErrors,
    ::testing::Values(
        ArgCase{"read_file_bytes", "{}",
                "invalid args `path` for command `read_file_bytes`: command read_file_bytes missing required key path"},
        ArgCase{"set_document_dirty", R"({"dirty":"yes"})",
                "invalid args `dirty` for command `set_document_dirty`: invalid type: string \"yes\", expected a "
                "boolean"},
        ArgCase{"set_document_dirty", R"({"dirty":1})",
                "invalid args `dirty` for command `set_document_dirty`: invalid type: integer `1`, expected a "
                "boolean"},
        ArgCase{"set_document_dirty", R"({"dirty":null})",
                "invalid args `dirty` for command `set_document_dirty`: invalid type: unit value, expected a boolean"},
        ArgCase{"set_document_dirty", "{}",
                "invalid args `dirty` for command `set_document_dirty`: command set_document_dirty missing required "
                "key dirty"},
        ArgCase{"file_stat", R"({"path":5})",
                "invalid args `path` for command `file_stat`: invalid type: integer `5`, expected a string"},
        ArgCase{"file_stat", R"({"path":["a"]})",
                "invalid args `path` for command `file_stat`: invalid type: sequence, expected a string"},
        ArgCase{"app_data_file", R"({"name":{"a":1}})",
                "invalid args `name` for command `app_data_file`: invalid type: map, expected a string"},
        ArgCase{"add_recent_file", R"({"path":true})",
                "invalid args `path` for command `add_recent_file`: invalid type: boolean `true`, expected a string"},
        ArgCase{"read_file_if_exists", R"({"path":"a\"b\\c\nd"})", "<ok null>"},
        ArgCase{"repair_unfinished_save", "{}",
                "invalid args `path` for command `repair_unfinished_save`: command repair_unfinished_save missing "
                "required key path"},
        ArgCase{"remove_file_quiet", R"({"path":-2.5})",
                "invalid args `path` for command `remove_file_quiet`: invalid type: floating point `-2.5`, expected "
                "a string"},
        // write_file_bytes takes path first, then contents.
        ArgCase{"write_file_bytes", R"({"path":"/nonexistent-dir/x"})",
                "invalid args `contents` for command `write_file_bytes`: command write_file_bytes missing required "
                "key contents"},
        ArgCase{"write_file_bytes", R"({"contents":"bad"})",
                "invalid args `path` for command `write_file_bytes`: command write_file_bytes missing required key "
                "path"},
        ArgCase{"write_file_bytes", R"({"path":"/nonexistent-dir/x","contents":"abc"})",
                "invalid args `contents` for command `write_file_bytes`: invalid type: string \"abc\", expected a "
                "sequence"},
        ArgCase{"write_file_bytes", R"({"path":"/nonexistent-dir/x","contents":[1,256]})",
                "invalid args `contents` for command `write_file_bytes`: invalid value: integer `256`, expected u8"},
        ArgCase{"write_file_bytes", R"({"path":"/nonexistent-dir/x","contents":[-1]})",
                "invalid args `contents` for command `write_file_bytes`: invalid value: integer `-1`, expected u8"},
        ArgCase{"write_file_bytes", R"({"path":"/nonexistent-dir/x","contents":[1.5]})",
                "invalid args `contents` for command `write_file_bytes`: invalid type: floating point `1.5`, "
                "expected u8"},
        ArgCase{"write_file_bytes", R"({"path":"/nonexistent-dir/x","contents":[2.0]})",
                "invalid args `contents` for command `write_file_bytes`: invalid type: floating point `2.0`, "
                "expected u8"},
        ArgCase{"write_file_bytes", R"({"path":"/nonexistent-dir/x","contents":["7"]})",
                "invalid args `contents` for command `write_file_bytes`: invalid type: string \"7\", expected u8"},
        ArgCase{"write_file_bytes", R"({"path":"/nonexistent-dir/x","contents":[null]})",
                "invalid args `contents` for command `write_file_bytes`: invalid type: unit value, expected u8"},
        // The account commands check their arguments before the application id.
        ArgCase{"tq_account_get_secret", "{}",
                "invalid args `appId` for command `tq_account_get_secret`: command tq_account_get_secret missing "
                "required key appId"},
        ArgCase{"tq_account_set_secret", R"({"value":"x"})",
                "invalid args `appId` for command `tq_account_set_secret`: command tq_account_set_secret missing "
                "required key appId"},
        ArgCase{"tq_account_set_secret", R"({"appId":"nope","value":5})",
                "invalid args `value` for command `tq_account_set_secret`: invalid type: integer `5`, expected a "
                "string"},
        ArgCase{"tq_account_delete_secret", R"({"appId":null})",
                "invalid args `appId` for command `tq_account_delete_secret`: invalid type: unit value, expected a "
                "string"},
        ArgCase{"tq_account_listen", R"({"state":5})",
                "invalid args `state` for command `tq_account_listen`: invalid type: integer `5`, expected a string"},
        ArgCase{"tq_account_get_secret", R"({"appId":"TQ-Orvane"})", "unknown app"},
        ArgCase{"tq_account_set_secret", R"({"appId":"","value":"x"})", "unknown app"},
        ArgCase{"tq_account_delete_secret", R"({"appId":" tq-orvane"})", "unknown app"},
        // Arguments that are not an object lack every key.
        ArgCase{"read_file_bytes", "[\"/etc/hostname\"]",
                "invalid args `path` for command `read_file_bytes`: command read_file_bytes missing required key path"},
        ArgCase{"set_document_dirty", "true",
                "invalid args `dirty` for command `set_document_dirty`: command set_document_dirty missing required "
                "key dirty"},
        ArgCase{"add_recent_file", "null",
                "invalid args `path` for command `add_recent_file`: command add_recent_file missing required key "
                "path"}),
    [](const ::testing::TestParamInfo<ArgCase>& info) {
      // The same command appears in many rows, so the row index keeps each generated test name
      // unique. The command names here contain only letters and underscores, which gtest accepts
      // in a name.
      return std::string(info.param.command) + "_" + std::to_string(info.index);
    });

// A call that sends a bytes payload where the command expects keyed arguments gets its own message
// naming the bytes payload. The other rows instead get the plain missing-key wording.
TEST(ArgumentErrors, RawBytesPayloadIsRefused) {
  hostkit::InvokeRequest r = request("read_file_bytes", json());
  r.raw = true;
  r.raw_bytes = {1, 2, 3};
  EXPECT_EQ(answer_error(r),
            "invalid args `path` for command `read_file_bytes`: command read_file_bytes expected a value for key "
            "path but the IPC call used a bytes payload");
}

// `document_dirty` is process-wide, so the test sets it first rather than relying on order. A
// string value or a missing key leaves it true. Only a real boolean changes it.
TEST(ArgumentErrors, MistypedDirtyLeavesTheFlagAlone) {
  tq::document_dirty = true;
  tq::handle_invoke(request("set_document_dirty", json{{"dirty", "no"}}));
  EXPECT_TRUE(tq::document_dirty);
  tq::handle_invoke(request("set_document_dirty", json::object()));
  EXPECT_TRUE(tq::document_dirty);
  tq::handle_invoke(request("set_document_dirty", json{{"dirty", false}}));
  EXPECT_FALSE(tq::document_dirty);
}

TEST(ArgumentErrors, BadContentsWriteNothing) {
  // The process id in the directory name keeps runs on the same machine from sharing files.
  auto dir = std::filesystem::temp_directory_path() / ("tq-args-" + std::to_string(::getpid()));
  auto file = dir / "sub" / "x.bin";
  // The value 300 is out of byte range, so the write must be refused.
  std::string error = answer_error(request("write_file_bytes", json{{"path", file.string()}, {"contents", {1, 300}}}));
  EXPECT_NE(error.find("expected u8"), std::string::npos);
  // The missing `sub` directory shows the arguments are checked before any parent directory is
  // created.
  EXPECT_FALSE(std::filesystem::exists(dir / "sub"));
  std::filesystem::remove_all(dir);
}

// Each name differs from a real one only by case, surrounding spaces, a hyphen or a prefix.
// `handle_invoke` gives no answer at all for them, as opposed to an error answer.
TEST(CommandNames, OnlyExactNamesAreHandled) {
  for (const char* name : {"read_file", "File_stat", "file_stat ", " file_stat", "READ_FILE_BYTES", "", "file-stat",
                           "plugin:window|close"}) {
    EXPECT_FALSE(tq::handle_invoke(request(name, json{{"path", "/"}})).has_value()) << '"' << name << '"';
  }
  // `command_not_found` supplies the text for such a name, keeping the name exactly as given.
  EXPECT_EQ(hostkit::command_not_found("File_stat"), "Command File_stat not found");
}

// `permit_exit` takes no keys and ignores any it gets, answering JSON null. A later
// `set_document_dirty` does not clear the permission.
TEST(ProcessFlags, PermitExitIgnoresUnrelatedKeysAndStaysSet) {
  tq::exit_permitted = false;
  auto a = tq::handle_invoke(request("permit_exit", json{{"whatever", 1}, {"dirty", "x"}}));
  ASSERT_TRUE(a && a->ok);
  EXPECT_EQ(a->text, "null");
  EXPECT_TRUE(tq::exit_permitted);
  tq::handle_invoke(request("set_document_dirty", json{{"dirty", true}}));
  EXPECT_TRUE(tq::exit_permitted);
}

// The callback reads `exit_permitted` at the moment it is called. Its `true` therefore proves the
// flag is set before the end of the process is requested, with code 0.
TEST(ProcessFlags, AllowAppExitSetsThePermissionBeforeAskingToEnd) {
  tq::exit_permitted = false;
  bool permitted_when_asked = false;
  int asked_code = -1;
  tq::set_exit_request([&](int code) {
    permitted_when_asked = tq::exit_permitted;
    asked_code = code;
  });
  auto a = tq::handle_invoke(request("allow_app_exit", json::object()));
  // The hook is cleared right away because the callback captures locals of this test by reference.
  // Any later call would reach them after they are gone.
  tq::set_exit_request(nullptr);
  ASSERT_TRUE(a && a->ok);
  EXPECT_EQ(a->text, "null");
  EXPECT_TRUE(permitted_when_asked);
  EXPECT_EQ(asked_code, 0);
}

// The target lies two missing directories deep, so a successful write shows `write_file_bytes`
// creates its parents.
TEST(FileCommands, BytesRoundTripThroughTheTable) {
  auto dir = std::filesystem::temp_directory_path() / ("tq-rt-" + std::to_string(::getpid()));
  auto file = (dir / "a" / "b.bin").string();
  auto w = settled(tq::handle_invoke(request("write_file_bytes", json{{"path", file}, {"contents", {0, 7, 255}}})));
  ASSERT_TRUE(w && w->ok) << (w ? w->text : "");
  auto r = settled(tq::handle_invoke(request("read_file_bytes", json{{"path", file}})));
  ASSERT_TRUE(r && r->ok);
  EXPECT_EQ(r->text, "[0,7,255]");
  auto missing = settled(tq::handle_invoke(request("read_file_bytes", json{{"path", (dir / "none").string()}})));
  ASSERT_TRUE(missing && !missing->ok);
  // `rfind(..., 0) == 0` checks only the prefix, "Could not read PATH: ". The reason after it
  // comes from the system.
  EXPECT_EQ(missing->text.rfind("Could not read " + (dir / "none").string() + ": ", 0), 0u) << missing->text;
  std::filesystem::remove_all(dir);
}

// The answers as the page receives them: compact JSON with members in order.
TEST(FileCommands, AnswerShapesThroughTheTable) {
  // `XDG_DATA_HOME` and `HOME` are pointed into the temporary directory so application data and
  // recent files land there. The old `HOME` is kept to put back at the end.
  auto dir = std::filesystem::temp_directory_path() / ("tq-shapes-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir / "home");
  const char* old_home = std::getenv("HOME");
  std::string saved_home = old_home ? old_home : "";
  ::setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
  ::setenv("HOME", (dir / "home").c_str(), 1);
  // Prefixes failures with "<error> " so one string tells success from failure, after the answer
  // is settled like the page's.
  auto text = [](const char* name, json args) {
    auto a = settled(tq::handle_invoke(request(name, std::move(args))));
    if (!a) return std::string("<not handled>");
    return (a->ok ? "" : "<error> ") + a->text;
  };
  std::string file = (dir / "a b.tqorvane").string();
  // Five bytes, so the status below must report `"size":5`.
  std::ofstream(file) << "hello";

  // The `find` calls check member order as well as presence: `mtime_ms` first, then `size`, `ino`
  // and `dev`.
  std::string stat = text("file_stat", {{"path", file}});
  EXPECT_EQ(stat.rfind("{\"mtime_ms\":", 0), 0u) << stat;
  EXPECT_NE(stat.find(",\"size\":5,\"ino\":"), std::string::npos) << stat;
  EXPECT_NE(stat.find(",\"dev\":"), std::string::npos) << stat;
  // A missing file is answered with null rather than an error, as are the quiet read and remove
  // below.
  EXPECT_EQ(text("file_stat", {{"path", (dir / "none").string()}}), "null");
  EXPECT_EQ(text("read_file_if_exists", {{"path", file}}), "[104,101,108,108,111]");
  EXPECT_EQ(text("read_file_if_exists", {{"path", (dir / "none").string()}}), "null");
  EXPECT_EQ(text("remove_file_quiet", {{"path", (dir / "none").string()}}), "null");
  // A write answers the status of the file it wrote; a read may ask for the status it expects.
  std::string written = text("write_file_bytes", {{"path", file}, {"contents", json::array({104, 105})}});
  // The write's answer is the file's new status, byte for byte the same as a separate `file_stat`.
  // The page can keep it as the status to expect.
  EXPECT_EQ(written, text("file_stat", {{"path", file}}));
  // Reading with the exact status just written succeeds, while a status that differs is answered
  // as a change. An `expect` that is not an object is an argument error.
  EXPECT_EQ(text("read_file_bytes", {{"path", file}, {"expect", json::parse(written)}}), "[104,105]");
  EXPECT_EQ(text("read_file_bytes", {{"path", file}, {"expect", {{"mtime_ms", 1.5}, {"size", 2}}}}),
            "<error> Could not read " + file + ": the file changed before it was read");
  EXPECT_EQ(text("read_file_bytes", {{"path", file}, {"expect", 3}}).rfind("<error> invalid args `expect`", 0), 0u);
  // Another file of that time and size is not the one expected.
  json other = json::parse(written);
  // Same time and size but another inode still counts as a changed file. The inode is read as a
  // double and raised by 1.
  other["ino"] = other["ino"].get<double>() + 1;
  EXPECT_EQ(text("read_file_bytes", {{"path", file}, {"expect", other}}),
            "<error> Could not read " + file + ": the file changed before it was read");
  // A string inode makes the whole `expect` invalid, not merely unequal.
  other["ino"] = "1";
  EXPECT_EQ(text("read_file_bytes", {{"path", file}, {"expect", other}}).rfind("<error> invalid args `expect`", 0), 0u);
  // An empty byte list writes an empty file and still answers its status.
  written = text("write_file_bytes", {{"path", file}, {"contents", json::array()}});
  EXPECT_EQ(written, text("file_stat", {{"path", file}}));
  // The application's own files are written and removed without following links.
  std::string own = (dir / "own" / "m.json").string();
  // Unlike `write_file_bytes`, these answer null rather than a status.
  EXPECT_EQ(text("write_own_file", {{"path", own}, {"contents", json::array({123, 125})}}), "null");
  EXPECT_EQ(text("read_file_if_exists", {{"path", own}}), "[123,125]");
  EXPECT_EQ(text("remove_own_file", {{"path", own}}), "null");
  EXPECT_EQ(text("file_stat", {{"path", own}}), "null");
  // Answers an empty list in this redirected environment.
  EXPECT_EQ(text("tq_apps_default_roots", json::object()), "[]");

  // The application's data directory is the `com.tqorvane.app` folder under `XDG_DATA_HOME`.
  std::string data = (dir / "data" / "com.tqorvane.app").string();
  // The answer is a JSON string, so it is compared with the quoted, escaped form. A name of ".."
  // is refused.
  EXPECT_EQ(text("app_data_file", {{"name", "x.json"}}), json(data + "/x.json").dump());
  EXPECT_EQ(text("app_data_file", {{"name", ".."}}).rfind("<error> ", 0), 0u);
  EXPECT_EQ(text("get_recent_files", json::object()), "[]");
  // Each entry keeps the full path plus its last component as `name`. The newest entry comes
  // first.
  EXPECT_EQ(text("add_recent_file", {{"path", file}}), "[{\"path\":" + json(file).dump() + ",\"name\":\"a b.tqorvane\"}]");
  // Quotes in the path are escaped in both members, and the newer file goes ahead of the older
  // one.
  EXPECT_EQ(text("add_recent_file", {{"path", "/q/\"c\".tqorvane"}}),
            "[{\"path\":\"/q/\\\"c\\\".tqorvane\",\"name\":\"\\\"c\\\".tqorvane\"},{\"path\":" + json(file).dump() +
                ",\"name\":\"a b.tqorvane\"}]");
  // `get_recent_files` ignores unknown keys, like `permit_exit`.
  EXPECT_EQ(text("get_recent_files", {{"ignored", 1}}).substr(0, 10), "[{\"path\":\"");

  // A damaged store is set aside and the list starts afresh.
  std::ofstream(data + "/recent-files.json") << "[{\"path\":\"/p\"}]";
  // An entry without a `name` makes the whole store unusable. It reads as empty, and the next add
  // starts a new list holding one entry.
  EXPECT_EQ(text("get_recent_files", json::object()), "[]");
  EXPECT_EQ(text("add_recent_file", {{"path", file}}), "[{\"path\":" + json(file).dump() + ",\"name\":\"a b.tqorvane\"}]");
  // The unusable store is kept beside the new one under a `.damaged` suffix.
  EXPECT_TRUE(std::filesystem::exists(data + "/recent-files.json.damaged"));

  // For this plain file the answer is false.
  EXPECT_EQ(text("repair_unfinished_save", {{"path", file}}), "false");

  ::unsetenv("XDG_DATA_HOME");
  // `HOME` is put back only when it had a value before. `XDG_DATA_HOME` is removed either way.
  if (old_home) ::setenv("HOME", saved_home.c_str(), 1);
  std::filesystem::remove_all(dir);
}

TEST(DescribeJsonValue, MatchesTheReadersWording) {
  EXPECT_EQ(tq::describe_json_value(json::parse("1e30")), "floating point `1000000000000000000000000000000.0`");
  EXPECT_EQ(tq::describe_json_value(json::parse("0.1")), "floating point `0.1`");
  EXPECT_EQ(tq::describe_json_value(json::parse("-0.00025")), "floating point `-0.00025`");
  EXPECT_EQ(tq::describe_json_value(json::parse("123.5")), "floating point `123.5`");
  EXPECT_EQ(tq::describe_json_value(json::parse("18446744073709551615")), "integer `18446744073709551615`");
  EXPECT_EQ(tq::describe_json_value(json("tab\there \"q\" \x01")), "string \"tab\\there \\\"q\\\" \\u{1}\"");
}

}  // namespace
