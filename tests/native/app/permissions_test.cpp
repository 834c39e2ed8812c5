// The permission table as configured: which framework operations the main
// window's page may call, and which URLs the opener takes.
#include <gtest/gtest.h>

#include "hostkit.h"
#include "shell.h"

namespace tq::config {
// The application's configuration as JSON text; SettingsBesideTheWindow parses it itself to read,
// by JSON pointer, keys the typed configuration does not carry.
extern const std::string_view app_json;
}

namespace {

// Builds the application context and its permission table anew for each test, so every test
// queries the grants as configured.
class Table : public ::testing::Test {
 protected:
  // A fatal assertion in SetUp stops the test before its body runs, so a failed build never leaves
  // a body using an empty table_.
  void SetUp() override {
    context_ = tq::build_app_context();
    std::string error;
    auto table = hostkit::PermissionTable::build(context_.registry, context_.grants, &error);
    ASSERT_TRUE(table) << error;
    // The built table is moved out of the returned optional into the fixture's own.
    table_ = std::move(*table);
  }
  // Asks for the window labelled "main" with true in the second field;
  // IsScopedToTheMainWindowsOwnPage shows that both fields must match for a grant to apply.
  bool main_allows(const std::string& op) const { return table_->allows(op, {"main", true}); }
  hostkit::Context context_;
  // Optional because a PermissionTable is only obtained through build, which can fail; SetUp fills
  // it.
  std::optional<hostkit::PermissionTable> table_;
};

// The loop goes on past a failure, and the streamed op names each command that was refused.
TEST_F(Table, GrantsTheListedOperationsToTheMainWindow) {
  for (const char* op :
       {"plugin:window|inner_size", "plugin:window|outer_position", "plugin:window|scale_factor",
        "plugin:event|listen", "plugin:event|unlisten", "plugin:event|emit", "plugin:window|destroy",
        "plugin:window|set_position", "plugin:window|set_size", "plugin:window|set_title",
        "plugin:window|start_dragging", "plugin:window|toggle_maximize", "plugin:window|set_theme",
        "plugin:webview|print",
        "plugin:opener|open_url", "plugin:opener|reveal_item_in_dir", "plugin:dialog|open", "plugin:dialog|save",
        "plugin:dialog|message", "plugin:process|exit", "plugin:process|restart", "plugin:updater|check",
        "plugin:updater|download", "plugin:updater|install", "plugin:updater|download_and_install",
        "plugin:app|version"}) {
    EXPECT_TRUE(main_allows(op)) << op;
  }
}

// Commands of the same plugins that were not granted, and one from a plugin that does not exist,
// are all refused, so a grant covers the listed commands only and not a whole plugin.
TEST_F(Table, RefusesEverythingElse) {
  for (const char* op :
       {"plugin:window|close", "plugin:window|create", "plugin:window|hide", "plugin:window|show",
        "plugin:window|minimize", "plugin:window|maximize", "plugin:window|set_focus", "plugin:window|center",
        "plugin:window|set_fullscreen", "plugin:window|set_resizable", "plugin:window|unminimize",
        "plugin:window|unmaximize", "plugin:window|set_min_size", "plugin:window|set_max_size",
        "plugin:window|set_decorations", "plugin:window|set_always_on_top", "plugin:webview|create_webview",
        "plugin:webview|webview_close", "plugin:webview|set_webview_zoom", "plugin:webview|clear_all_browsing_data",
        "plugin:opener|open_path", "plugin:nothing|at_all"}) {
    EXPECT_FALSE(main_allows(op)) << op;
  }
  // The refusal names the permission that would allow the command, here core:window:allow-close
  // for plugin:window|close, so the page's error says what the grants lack.
  EXPECT_EQ(table_->refusal("plugin:window|close"),
            "plugin:window|close not allowed by the permission table. Permissions associated with this command: "
            "core:window:allow-close");
}

// The same command is refused for a window labelled "other" and for "main" with false in the
// second field; process exit is held to the same rule.
TEST_F(Table, IsScopedToTheMainWindowsOwnPage) {
  EXPECT_FALSE(table_->allows("plugin:window|inner_size", {"other", true}));
  EXPECT_FALSE(table_->allows("plugin:window|inner_size", {"main", false}));
  EXPECT_FALSE(table_->allows("plugin:process|exit", {"main", false}));
}

// The URL scope is checked apart from the command grant. A leading space, a file or script scheme,
// and an empty string all fall outside the four patterns.
TEST_F(Table, OpensOnlyMailTelephoneAndWebUrls) {
  struct Case {
    const char* url;
    bool allowed;
  };
  for (const auto& c : {Case{"mailto:someone@example.com", true}, Case{"tel:+15551234", true},
                        Case{"http://example.com/a?b", true}, Case{"https://example.com", true},
                        Case{"file:///etc/passwd", false}, Case{"javascript:alert(1)", false},
                        Case{"ftp://example.com", false}, Case{"data:text/html,hi", false},
                        Case{"/home/user/x.tqorvane", false}, Case{" https://example.com", false},
                        Case{"smb://host/share", false}, Case{"", false}}) {
    // Same command and window in every case, so only the URL decides the answer.
    EXPECT_EQ(table_->url_in_scope("plugin:opener|open_url", {"main", true}, c.url), c.allowed) << c.url;
  }
  // A URL that matches a pattern is still refused with false in the second field, so the scope
  // check also checks who is asking.
  EXPECT_FALSE(table_->url_in_scope("plugin:opener|open_url", {"main", false}, "https://example.com"));
}

// build refuses a permission name absent from the published registry and puts that name in error;
// a grant without "windows" and a document that is not an object fail as well.
TEST(PermissionTableBuild, RefusesUnknownPermissionsAndMalformedGrants) {
  auto registry = hostkit::PermissionRegistry::published();
  std::string error;
  EXPECT_FALSE(hostkit::PermissionTable::build(
      registry, nlohmann::json::parse(R"({"windows":["main"],"permissions":["core:window:allow-teleport"]})"),
      &error));
  EXPECT_NE(error.find("core:window:allow-teleport"), std::string::npos);
  EXPECT_FALSE(hostkit::PermissionTable::build(registry, nlohmann::json::parse(R"({"permissions":[]})"), &error));
  EXPECT_FALSE(hostkit::PermissionTable::build(registry, nlohmann::json::parse("5"), &error));
}

// opener:default grants the open_url command but brings no URL patterns, so every URL is out of
// scope; "*" in windows matches the label "any".
TEST(PermissionTableBuild, WithoutAUrlScopeTheOpenerOpensNothing) {
  auto registry = hostkit::PermissionRegistry::published();
  auto table = hostkit::PermissionTable::build(
      registry, nlohmann::json::parse(R"({"windows":["*"],"permissions":["opener:default"]})"), nullptr);
  ASSERT_TRUE(table);
  EXPECT_TRUE(table->allows("plugin:opener|open_url", {"any", true}));
  EXPECT_FALSE(table->url_in_scope("plugin:opener|open_url", {"any", true}, "https://example.com"));
}

TEST(GlobMatch, StarsMatchAnyRun) {
  EXPECT_TRUE(hostkit::glob_match("https://*", "https://"));
  EXPECT_TRUE(hostkit::glob_match("a*b*c", "aXXbYYc"));
  EXPECT_TRUE(hostkit::glob_match("*", ""));
  EXPECT_FALSE(hostkit::glob_match("a*b", "aXXc"));
  EXPECT_FALSE(hostkit::glob_match("https://*", "HTTPS://x"));
  EXPECT_FALSE(hostkit::glob_match("http://*", "https://x"));
}

// Values the context reads into typed fields; unset optional fields such as max_width and x test
// false.
TEST(Configuration, MainWindowAndIdentity) {
  auto context = tq::build_app_context();
  const auto& c = context.config;
  EXPECT_EQ(c.product_name, "TQ Orvane");
  EXPECT_EQ(c.version, "0.1.4");
  EXPECT_EQ(c.identifier, "com.tqorvane.app");
  ASSERT_EQ(c.windows.size(), 1u);
  const auto& w = c.windows[0];
  EXPECT_EQ(w.label, "main");
  EXPECT_EQ(w.url, "index.html");
  EXPECT_EQ(w.title, "TQ Orvane");
  EXPECT_EQ(w.width, 1280);
  EXPECT_EQ(w.height, 860);
  EXPECT_EQ(w.min_width, 900);
  EXPECT_EQ(w.min_height, 600);
  EXPECT_FALSE(w.max_width);
  EXPECT_FALSE(w.x);
  EXPECT_FALSE(w.center);
  // The window's url "index.html" must be present among the embedded assets as "/index.html".
  EXPECT_TRUE(context.assets.find("/index.html"));
}

TEST(Configuration, SettingsBesideTheWindow) {
  auto doc = nlohmann::json::parse(tq::config::app_json);
  using P = nlohmann::json::json_pointer;
  const std::pair<const char*, nlohmann::json> expected[] = {
      {"/mainBinaryName", "TQ-Orvane"},
      {"/package/name", "tqorvane"},
      {"/package/authors", {"Brevik LLC"}},
      {"/package/description", "TQ Orvane, a desktop diagramming app"},
      {"/windows/0/titleBarStyle", "Overlay"},
      {"/windows/0/hiddenTitle", true},
      {"/windows/0/trafficLightPosition", {{"x", 14}, {"y", 18}}},
      {"/windows/0/dragDropEnabled", true},
      {"/windows/0/transparent", false},
      {"/windows/0/fullscreen", false},
      {"/windows/0/maximized", false},
      {"/build/devUrl", "http://127.0.0.1:1424"},
      {"/build/frontendDist", "../dist"},
      {"/bundle/icon",
       {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png", "icons/icon.icns", "icons/icon.ico"}},
      {"/bundle/macOS/minimumSystemVersion", "10.13"},
      {"/plugins/updater/windows/installMode", "passive"},
  };
  // ASSERT comes first because operator[] with a pointer on a non-const json would insert a null
  // at a missing key before the comparison.
  for (const auto& [pointer, value] : expected) {
    ASSERT_TRUE(doc.contains(P(pointer))) << pointer;
    EXPECT_EQ(doc[P(pointer)], value) << pointer;
  }
  // Optional bounds and position must be absent from the document, not present as null.
  for (const char* unset : {"/windows/0/maxWidth", "/windows/0/maxHeight", "/windows/0/x", "/windows/0/y"}) {
    EXPECT_FALSE(doc.contains(P(unset))) << unset;
  }
  // One feed endpoint over HTTPS at the feed's path; its host and the public
  // key are build settings, filled in when the configuration is generated.
  const auto& updater = doc["plugins"]["updater"];
  ASSERT_EQ(updater["endpoints"].size(), 1u);
  std::string endpoint = updater["endpoints"][0].get<std::string>();
  EXPECT_EQ(endpoint.rfind("https://", 0), 0u) << endpoint;
  EXPECT_NE(endpoint.find("/updates/tqorvane/latest.json"), std::string::npos) << endpoint;
  // The distance from the match to the end must equal the path's 29 characters, so the path ends
  // the URL: an endpoint 49 long with the path found at 20 gives 49 − 20 = 29.
  EXPECT_EQ(endpoint.size() - endpoint.find("/updates/tqorvane/latest.json"),
            std::string("/updates/tqorvane/latest.json").size());
  // The message treats an '@' as a build setting left unfilled, so neither the endpoint nor the
  // key may contain one.
  EXPECT_EQ(endpoint.find('@'), std::string::npos) << "unfilled build setting in " << endpoint;
  ASSERT_TRUE(updater["pubkey"].is_string());
  EXPECT_EQ(updater["pubkey"].get<std::string>().find('@'), std::string::npos);
  // The context hands the same settings to the updater.
  EXPECT_EQ(tq::build_app_context().config.plugins["updater"], updater);
}

// Menu accelerators become GTK strings: CmdOrCtrl becomes <Primary>, modifiers come first in angle
// brackets, and letters are lowercased. Symbol keys take GTK names (Plus is plus, - is minus, ] is
// bracketright, Backspace is BackSpace). An unknown modifier such as Hyper, or empty input, gives
// an empty string.
TEST(Accelerators, ReadTheMenuSyntax) {
  EXPECT_EQ(hostkit::accelerator_to_gtk("CmdOrCtrl+Shift+S"), "<Primary><Shift>s");
  EXPECT_EQ(hostkit::accelerator_to_gtk("CmdOrCtrl+Plus"), "<Primary>plus");
  EXPECT_EQ(hostkit::accelerator_to_gtk("CmdOrCtrl+-"), "<Primary>minus");
  EXPECT_EQ(hostkit::accelerator_to_gtk("CmdOrCtrl+Shift+]"), "<Primary><Shift>bracketright");
  EXPECT_EQ(hostkit::accelerator_to_gtk("Backspace"), "BackSpace");
  EXPECT_EQ(hostkit::accelerator_to_gtk("CmdOrCtrl+0"), "<Primary>0");
  EXPECT_EQ(hostkit::accelerator_to_gtk("Hyper+Q"), "");
  EXPECT_EQ(hostkit::accelerator_to_gtk(""), "");
}

}  // namespace
