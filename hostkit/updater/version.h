// Semantic versions: parsing and precedence.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace hostkit::updater {

struct Version {
  unsigned long long major = 0, minor = 0, patch = 0;
  std::vector<std::string> prerelease;  // dot-separated identifiers after "-"
};

// Reads "MAJOR.MINOR.PATCH[-PRERELEASE][+BUILD]"; nothing when the text is
// not a semantic version. Build metadata is dropped: it has no precedence.
std::optional<Version> parse_version(const std::string& text);

// Negative, zero or positive as a is lower than, equal to or higher than b.
// A pre-release is lower than its release.
int compare_versions(const Version& a, const Version& b);

}  // namespace hostkit::updater
