// Seeded random messages for the bridge: whatever the page sends (wrong
// types, deep nesting, huge arrays, lone surrogates, unknown names, broken
// JSON), reading the message, the application's commands and the argument
// readers of the framework's operations each answer a value or a text, and
// the process lives on.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <random>

#include "bridge_message.h"
#include "commands.h"
#include "op_args.h"
#include "url_check.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// A fixed seed yields the same messages on every run, so a failing case number can be replayed.
constexpr unsigned kSeed = 20261216;

// Operation names count as known to the message reader; their argument readers are fuzzed in the
// second test.
const std::vector<std::string> kOps = {
    "plugin:event|listen",     "plugin:event|unlisten",   "plugin:event|emit",        "plugin:event|emit_to",
    "plugin:window|set_size",  "plugin:window|set_position", "plugin:window|set_title", "plugin:window|set_fullscreen",
    "plugin:webview|set_webview_zoom", "plugin:process|exit", "plugin:opener|open_url", "plugin:opener|open_path",
    "plugin:dialog|open",      "plugin:dialog|save",      "plugin:dialog|message"};

// Commands whose bodies run here; the account commands reach the keyring and
// start listeners, so only their argument checks run.
const std::vector<std::string> kRun = {"read_file_bytes", "write_file_bytes",   "file_stat",      "read_file_if_exists",
                                       "remove_file_quiet", "app_data_file",    "get_recent_files", "add_recent_file",
                                       "tq_apps_default_roots", "set_document_dirty", "permit_exit"};

// Keys that the commands and readers look up, so generated objects often reach real checks with
// values of the wrong type.
const std::vector<std::string> kKeys = {"path", "contents", "name", "dirty", "appId", "value", "event", "id", "payload",
                                        "target", "width", "height", "x", "y", "type", "title", "code", "url",
                                        "options", "filters", "directory", "multiple", "defaultPath", "message", "kind",
                                        "extensions", "size", "position"};

// Every random choice comes from one mt19937, so the order of calls fixes the whole stream and
// adding a call shifts every later case.
class Generator {
 public:
  explicit Generator(unsigned seed) : rng_(seed) {}

  // Gives 0 when n is 0, where n - 1 would wrap to the largest size_t.
  std::size_t below(std::size_t n) { return n ? std::uniform_int_distribution<std::size_t>(0, n - 1)(rng_) : 0; }
  // chance(30) holds when below(100) is 0 to 29, which is 30 of the 100 values.
  bool chance(int percent) { return static_cast<int>(below(100)) < percent; }
  template <class T>
  const T& pick(const std::vector<T>& from) { return from[below(from.size())]; }

  // Zero to five pieces, so empty text is possible; the pieces include a NUL byte, multi-byte
  // UTF-8, quotes, backslashes and URL schemes.
  std::string text() {
    static const std::vector<std::string> pieces = {
        "a", "/", "..", ".", "\xc3\xa9", std::string("\0", 1), "\n", " ", "\\", "\"", "%00", "https://", "file:///",
        "mailto:x@y", "\xf0\x9f\x98\x80", "Physical", "Logical", "*", "tqorvane", "yes", "\x7f", "\t"};
    std::string out;
    for (std::size_t n = below(6); n > 0; --n) out += pick(pieces);
    return out;
  }

  // Below depth 4 there are ten kinds; from depth 4 only the seven scalar and text kinds (cases 0
  // to 6) remain, which bounds the nesting.
  json value(int depth) {
    switch (below(depth > 3 ? 7 : 10)) {
      case 0: return nullptr;
      case 1: return chance(50);
      // Whole numbers from -300 to 299.
      case 2: return static_cast<std::int64_t>(below(600)) - 300;
      case 3: return chance(50) ? json(1e300) : json(-0.5);
      // Out of range for any signed 64-bit reader.
      case 4: return std::numeric_limits<std::uint64_t>::max();
      case 5:
      case 6: return text();
      case 7: {
        json a = json::array();
        for (std::size_t n = below(5); n > 0; --n) a.push_back(value(depth + 1));
        return a;
      }
      default: {
        json o = json::object();
        for (std::size_t n = below(5); n > 0; --n) o[pick(kKeys)] = value(depth + 1);
        return o;
      }
    }
  }

  // Arguments that mostly have the right keys with values of any type.
  json args() {
    // One time in ten the arguments are not an object.
    if (chance(10)) return value(2);
    json o = json::object();
    for (std::size_t n = below(5); n > 0; --n) o[pick(kKeys)] = value(1);
    if (chance(20)) {
      json list = json::array();
      // Values from -20 to 279, so some fall outside a byte at both ends.
      for (std::size_t n = below(20); n > 0; --n) list.push_back(static_cast<int>(below(300)) - 20);
      o["contents"] = list;
    }
    return o;
  }

  // Each quarter: a command whose body runs, an operation, an account command or a command that
  // ends this, or random text that is mostly unknown.
  std::string name() {
    switch (below(4)) {
      case 0: return pick(kRun);
      case 1: return pick(kOps);
      case 2: return pick(std::vector<std::string>{"tq_account_get_secret", "tq_account_set_secret",
                                                   "tq_account_delete_secret", "allow_app_exit"});
      default: return text();
    }
  }

  // The text of a message, often damaged; `huge` holds a million-element array.
  std::string message(bool huge = false) {
    json msg = json::object();
    msg["cmd"] = name();
    if (chance(15)) msg["raw"] = chance(50) ? value(3) : json(true);
    if (chance(10)) msg["bytes"] = value(2);
    if (chance(10)) msg["body"] = value(3);
    msg["args"] = args();
    // The replace handler turns a string that is not UTF-8 into replacement characters rather than
    // throwing.
    std::string text = msg.dump(-1, ' ', false, json::error_handler_t::replace);
    // With huge set, case 4 is forced; otherwise branches 0 to 4 damage the text and 7 of the 12
    // values leave it whole.
    switch (huge ? 4 : below(12)) {
      // Any length from 0 to the full text, so the message may be empty.
      case 0: return text.substr(0, below(text.size() + 1));  // cut short
      case 1: {
        // One byte becomes any of 256 values, which can break the JSON or the UTF-8.
        if (!text.empty()) text[below(text.size())] = static_cast<char>(below(256));
        return text;
      }
      case 2: {  // nested far too deep, inside an ignored member
        // 100 to 200,099 nested brackets.
        const std::size_t depth = 100 + below(200000);
        return "{\"cmd\":\"" + name() + "\",\"x\":" + std::string(depth, '[') + std::string(depth, ']') + "}";
      }
      case 3: {  // lone surrogates in some text
        const std::string escapes[] = {"\\ud800", "\\udfff", "\\ud83d\\ude00", "\\ud83d", "\\\\ud800", "\\u12"};
        return "{\"cmd\":\"file_stat\",\"args\":{\"path\":\"a" + escapes[below(6)] + "\",\"k" + escapes[below(6)] + "\":1}}";
      }
      case 4: {  // a huge array, before or after the name
        std::string items = "[";
        // A million 7s when huge, otherwise up to 1,999, each followed by the closing 1.
        for (std::size_t n = huge ? 1000000 : below(2000); n > 0; --n) items += "7,";
        items += "1]";
        const std::string cmd = "\"cmd\":" + json(name()).dump(-1, ' ', false, json::error_handler_t::replace);
        // The name comes before or after the huge arguments, so the reader cannot rely on their
        // order.
        return chance(50) ? "{" + cmd + ",\"args\":{\"contents\":" + items + "}}"
                          : "{\"args\":{\"contents\":" + items + "}," + cmd + "}";
      }
      default: return text;
    }
  }

 private:
  std::mt19937 rng_;
};

// Keeps every path a command touches inside the test's folder.
void confine(json& args, const fs::path& root) {
  if (!args.is_object()) return;
  for (const char* key : {"path", "name"}) {
    auto it = args.find(key);
    if (it == args.end() || !it->is_string()) continue;
    std::string text = it->get<std::string>();
    std::string safe;
    // Dropping every slash makes the text a single file name, and "." or ".." become "dot", so a
    // path cannot leave root/files.
    for (char c : text) safe += c == '/' ? '_' : c;
    if (safe == "." || safe == "..") safe = "dot";
    *it = std::string(key) == "path" ? (root / "files" / safe).string() : safe;
  }
}

class BridgeFuzz : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("tq-fuzz-" + std::to_string(::getpid()));
    // HOME and XDG_DATA_HOME are redirected below the root next, so commands that write
    // application data or recent files stay in the test's folder.
    fs::create_directories(root_ / "files");
    ::setenv("XDG_DATA_HOME", (root_ / "data").c_str(), 1);
    ::setenv("HOME", (root_ / "home").c_str(), 1);
  }
  void TearDown() override { fs::remove_all(root_); }
  fs::path root_;
};

// Bytes pass as they are; text must parse as JSON; a refusal must carry some text.
void expect_value_or_text(const hostkit::InvokeAnswer& answer, const std::string& about) {
  if (answer.ok) {
    if (answer.bytes) return;
    EXPECT_TRUE(json::accept(answer.text)) << about << " answered " << answer.text.substr(0, 200);
  } else {
    EXPECT_FALSE(answer.text.empty()) << about;
  }
}

TEST_F(BridgeFuzz, EveryMessageIsAnsweredWithAValueOrAText) {
  Generator gen(kSeed);
  const auto known = [](const std::string& name) {
    return tq::command_names().count(name) != 0 || std::find(kOps.begin(), kOps.end(), name) != kOps.end();
  };
  int refused = 0, ran = 0;
  // Cases 999, 1999 and 2999 carry the million-element array.
  for (int i = 0; i < 3000; ++i) {
    const std::string text = gen.message(i % 1000 == 999);

    const std::string about = "case " + std::to_string(i) + ": " + text.substr(0, 160);
    // Known names are the application's commands and the listed operations; the reader answers
    // either a refusal or a message.
    auto read = hostkit::read_bridge_message(text, known);
    if (auto* refusal = std::get_if<hostkit::BridgeRefusal>(&read)) {
      EXPECT_FALSE(refusal->text.empty()) << about;
      ++refused;
      continue;
    }
    auto& msg = std::get<hostkit::BridgeMessage>(read);
    if (msg.name.rfind("plugin:", 0) == 0) continue;  // their readers are fuzzed below
    hostkit::InvokeRequest request;
    request.name = msg.name;
    request.raw = msg.raw;
    request.raw_bytes = msg.raw_bytes;
    request.args = msg.args;
    // Paths are confined before the command sees them.
    confine(request.args, root_);
    auto answer = tq::handle_invoke(request);
    ASSERT_TRUE(answer.has_value()) << about;
    // Only bodies in the list run; the account commands' bodies are skipped, since they reach the
    // keyring.
    if (answer->background) {
      if (std::find(kRun.begin(), kRun.end(), msg.name) == kRun.end()) continue;
      answer = answer->background();
    }
    expect_value_or_text(*answer, about);
    ++ran;
  }
  // Both thresholds make sure refusals and run commands are each exercised.
  EXPECT_GT(refused, 300);
  EXPECT_GT(ran, 300);
}

TEST_F(BridgeFuzz, OperationArgumentsAreReadOrRefusedWithAText) {
  namespace op = hostkit::op_args;
  // A different seed from the first test, so the argument stream differs.
  Generator gen(kSeed + 1);
  int refused = 0;
  for (int i = 0; i < 4000; ++i) {
    const json args = gen.args();
    const std::string name = gen.pick(kOps);
    std::string error;
    // error keeps the text of the last reader that refused.
    auto note = [&](const auto& read) {
      if (auto* e = std::get_if<op::ArgError>(&read)) error = e->text;
    };
    note(op::listener(name, args));
    note(op::emit(name, args, i % 2 == 0));
    note(op::pair(name, args, "width", "height"));
    note(op::title(name, args));
    note(op::flag(name, args, true));
    note(op::number(name, args));
    note(op::exit_code(name, args));
    note(op::text(name, args, "url"));
    note(op::file_dialog(name, args));
    note(op::message_dialog(name, args));
    if (!error.empty()) {
      // Every refusal text must begin with "invalid args `".
      EXPECT_EQ(error.rfind("invalid args `", 0), 0u) << error;
      ++refused;
    }
    if (args.is_object() && args.contains("url") && args["url"].is_string()) {
      const std::string url = args["url"].get<std::string>();
      // The predicate accepts https only; any address handed back must hold no byte of 0x20 or
      // below, so no space, control character or NUL.
      auto opened = hostkit::openable_url(url, [](const std::string& u) { return u.rfind("https://", 0) == 0; });
      if (opened) {
        for (unsigned char c : *opened) EXPECT_GT(c, 0x20) << url;
      }
    }
  }
  // More than a quarter of the 4,000 argument sets must be refused.
  EXPECT_GT(refused, 1000);
}

}  // namespace
