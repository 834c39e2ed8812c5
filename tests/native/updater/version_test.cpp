/*
 * Checks that parse_version accepts only well-formed semantic version texts and that
 * compare_versions orders them by semantic versioning precedence. The cmp helper parses both texts
 * and returns their comparison.
 */
#include "updater/version.h"

#include <gtest/gtest.h>

namespace hostkit::updater {
namespace {

int cmp(const std::string& a, const std::string& b) {
  auto x = parse_version(a), y = parse_version(b);
  EXPECT_TRUE(x && y) << a << " / " << b;
  // Avoids dereferencing an empty result; the EXPECT_TRUE above already fails the test.
  if (!x || !y) return 99;
  return compare_versions(*x, *y);
}

TEST(Version, PrecedenceFollowsSemanticVersioning) {
  // Each is lower than the next.
  const char* ordered[] = {"0.1.4-alpha", "0.1.4-alpha.1", "0.1.4-alpha.beta", "0.1.4-beta", "0.1.4-beta.2",
                           "0.1.4-beta.11", "0.1.4-rc.1", "0.1.4", "0.1.5", "0.2.0", "0.10.0", "1.0.0", "10.0.0"};
  const int n = sizeof ordered / sizeof *ordered;
  // Every ordered pair is compared, including each entry with itself, so both directions of every
  // comparison are checked.
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      int c = cmp(ordered[i], ordered[j]);
      EXPECT_EQ(c < 0, i < j) << ordered[i] << " vs " << ordered[j];
      EXPECT_EQ(c == 0, i == j) << ordered[i] << " vs " << ordered[j];
    }
}

TEST(Version, BuildMetadataHasNoPrecedence) {
  EXPECT_EQ(cmp("0.1.4+build.7", "0.1.4"), 0);
  EXPECT_EQ(cmp("0.2.0-rc.1+x", "0.2.0-rc.1+y"), 0);
}

TEST(Version, TextsThatAreNotSemanticVersions) {
  // Rejected forms include missing or extra parts, a "v" prefix, leading zeros, empty identifiers,
  // surrounding spaces and an overlong major number.
  for (const char* text : {"", "1", "1.2", "1.2.3.4", "v1.2.3", "01.2.3", "1.02.3", "1.2.03", "1.2.3-", "1.2.3-01",
                           "1.2.3-a..b", "1.2.3+", "1.2.3-a_b", " 1.2.3", "1.2.3 ", "-1.2.3", "1.2.x",
                           "99999999999999999999.0.0"})
    EXPECT_FALSE(parse_version(text)) << '"' << text << '"';
}

}  // namespace
}  // namespace hostkit::updater
