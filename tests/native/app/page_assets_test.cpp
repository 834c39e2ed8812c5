// The embedded page as the web view starts it: index.html names one module
// script, and that script needs no other to run. The web view's memory cache is
// off, so a preloaded copy of a shared piece would not be reused: each static
// import of the main script would be fetched again, in turn, after the script
// is parsed, and would hold up the first paint.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "hostkit.h"
#include "shell.h"

namespace {

std::string asset_text(const hostkit::Context& context, const std::string& path) {
  const hostkit::EmbeddedAsset* asset = context.assets.find(path);
  if (!asset) return {};
  auto bytes = hostkit::decompress_asset(*asset);
  if (!bytes) return {};
  return std::string(bytes->begin(), bytes->end());
}

TEST(EmbeddedPage, StartsFromOneSelfContainedScript) {
  const hostkit::Context context = tq::build_app_context();
  const std::string page = asset_text(context, "/index.html");
  ASSERT_FALSE(page.empty());

  const std::regex module_script(R"re(<script type="module"[^>]*\ssrc="\.(/assets/[^"]+\.js)")re");
  std::smatch found;
  ASSERT_TRUE(std::regex_search(page, found, module_script)) << page;
  const std::string main_path = found[1].str();
  EXPECT_EQ(page.find("modulepreload"), std::string::npos) << "the page preloads pieces of its main script";

  const std::string main_script = asset_text(context, main_path);
  ASSERT_FALSE(main_script.empty()) << main_path;
  // Minified static imports read `from"./name.js"` (any quote); dynamic ones, `import("./name.js")`.
  const std::regex static_import(R"re(from\s*["'`]\./[^"'`]+\.js["'`])re");
  EXPECT_FALSE(std::regex_search(main_script, static_import)) << main_path << " imports another script statically";
}

}  // namespace
