/*
 * Checks newer_release, which reads an update feed given as JSON text and compares its version
 * with the running one. When the feed's version is newer, it answers that release's notes, date,
 * and the URL and signature for the requested platform. When it is not newer, it answers nothing
 * and leaves the error text empty. A malformed feed gives no release and a non-empty error. Also
 * checks current_platform, which names the platform key of this build.
 */
#include "updater/feed.h"

#include <gtest/gtest.h>

namespace hostkit::updater {
namespace {

// A feed whose version is newer than the "0.1.4" most tests run as, with an entry for each of two
// platforms.
const char* kFeed = R"({
  "version": "0.2.0",
  "notes": "Faster drawing.",
  "pub_date": "2026-12-01T10:00:00Z",
  "platforms": {
    "linux-x86_64": {"url": "https://127.0.0.1/p.tar.gz", "signature": "c2ln"},
    "linux-aarch64": {"url": "https://127.0.0.1/arm.tar.gz", "signature": "YXJt"}
  }
})";

TEST(Feed, ANewerReleaseForThisPlatform) {
  // The error starts out non-empty, to show that a successful call clears it.
  std::string error = "stale";
  auto r = newer_release(kFeed, "0.1.4", "linux-x86_64", &error);
  ASSERT_TRUE(r) << error;
  EXPECT_EQ(error, "");
  EXPECT_EQ(r->version, "0.2.0");
  EXPECT_EQ(r->notes, "Faster drawing.");
  EXPECT_EQ(r->pub_date, "2026-12-01T10:00:00Z");
  EXPECT_EQ(r->url, "https://127.0.0.1/p.tar.gz");
  EXPECT_EQ(r->signature, "c2ln");
  auto arm = newer_release(kFeed, "0.1.4", "linux-aarch64", &error);
  ASSERT_TRUE(arm);
  EXPECT_EQ(arm->url, "https://127.0.0.1/arm.tar.gz");
}

TEST(Feed, NotesAndDateMayBeMissing) {
  std::string error;
  auto r = newer_release(R"({"version":"1.0.0","platforms":{"linux-x86_64":{"url":"https://h/p","signature":"s"}}})",
                         "0.1.4", "linux-x86_64", &error);
  ASSERT_TRUE(r) << error;
  EXPECT_EQ(r->notes, "");
  EXPECT_EQ(r->pub_date, "");
}

TEST(Feed, SameOrOlderVersionIsNoUpdateAndNoError) {
  // Equal or higher versions give no update. In "0.2.0+other" the build metadata after "+" does
  // not change the order, so it counts as equal to 0.2.0.
  for (const char* current : {"0.2.0", "0.2.1", "1.0.0", "0.2.0+other"}) {
    std::string error = "stale";
    EXPECT_FALSE(newer_release(kFeed, current, "linux-x86_64", &error)) << current;
    EXPECT_EQ(error, "") << current;
  }
  // A pre-release of the running version is older than it.
  std::string error;
  // This feed has no platforms at all and still gives no error. Platforms are only checked once
  // the feed's version is newer.
  EXPECT_FALSE(newer_release(R"({"version":"0.1.4-rc.1"})", "0.1.4", "linux-x86_64", &error));
  EXPECT_EQ(error, "");
  // The release of a running pre-release is newer.
  EXPECT_TRUE(newer_release(kFeed, "0.2.0-beta.3", "linux-x86_64", &error)) << error;
}

TEST(Feed, MalformedFeedsAreErrors) {
  struct Case {
    const char* name;
    const char* text;
  } cases[] = {
      {"not JSON", "<html>502 Bad Gateway</html>"},
      {"empty", ""},
      {"an array", "[1,2]"},
      {"no version", R"({"platforms":{}})"},
      {"a number as version", R"({"version": 2})"},
      {"not a semantic version", R"({"version": "latest"})"},
      {"newer without platforms", R"({"version": "0.2.0"})"},
      {"newer without this platform", R"({"version": "0.2.0","platforms":{"windows-x86_64":{"url":"u","signature":"s"}}})"},
      {"newer without url", R"({"version": "0.2.0","platforms":{"linux-x86_64":{"signature":"s"}}})"},
      {"newer without signature", R"({"version": "0.2.0","platforms":{"linux-x86_64":{"url":"https://h/p"}}})"},
  };
  for (const auto& c : cases) {
    std::string error;
    // The running version is 0.1.4, so the last four cases fail only because their 0.2.0 is newer
    // and the platform entry is then required.
    EXPECT_FALSE(newer_release(c.text, "0.1.4", "linux-x86_64", &error)) << c.name;
    EXPECT_NE(error, "") << c.name;
  }
}

TEST(Feed, PlatformOfThisBuild) {
  // rfind with position 0 is a prefix test: it is 0 only when the name begins with "linux-".
  EXPECT_EQ(current_platform().rfind("linux-", 0), 0u);
#if defined(__x86_64__)
  EXPECT_EQ(current_platform(), "linux-x86_64");
#endif
}

}  // namespace
}  // namespace hostkit::updater
